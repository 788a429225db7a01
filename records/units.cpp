// The file units: opening by name, the printer and its spooler, reading
// and writing records through the engine, and the file layer's faults.
#include "records/record.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "records/engine.h"
#include "records/last_words.h"
#include "records/unit_buffer.h"

namespace hydran {

// ---------------------------------------------------------------------------
// Units.

struct Units::UnitState {
    std::FILE* file = nullptr;
    std::string name;
    bool input = false;
    bool printer = false;       // carriage control applies
    bool pipe = false;          // the print spooler
    bool pending_line = false;  // a printer record waits for its line end
    long records = 0;           // records read so far
    char* line = nullptr;       // read buffer, reused for every record
    size_t line_cap = 0;
    UnitBuffer buffer;          // records of an output unit on their way to the file

    ~UnitState() { std::free(line); }
};

namespace {

std::string trimmed_name(const std::string& name) {
    size_t b = name.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = name.find_last_not_of(' ');
    return name.substr(b, e - b + 1);
}

bool is_printer_name(const std::string& name) {
    if (name.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "LPT1"[i]) return false;
    }
    return true;
}

bool spooler_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = ".";
        std::string candidate = dir;
        candidate.append("/lpr");
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// Reads one line of a stream into the unit's buffer, without its line end.
// Returns false at the end of the stream.
bool read_line(std::FILE* f, char*& buf, size_t& cap, std::string_view& line) {
    ssize_t n = ::getline(&buf, &cap, f);
    if (n < 0) return false;
    size_t len = size_t(n);
    if (len > 0 && buf[len - 1] == '\n') --len;
    if (len > 0 && buf[len - 1] == '\r') --len;
    line = std::string_view(buf, len);
    return true;
}

class UnitSource : public RecordSource {
public:
    UnitSource(std::FILE* f, char*& buf, size_t& cap, long& records, bool console)
        : f_(f), buf_(buf), cap_(cap), records_(records), console_(console) {
        records_read = records;
    }
    ~UnitSource() override { records_ = records_read; }
    bool next(std::string_view& record) override {
        if (!read_line(f_, buf_, cap_, record)) {
            if (!console_) return false;
            record = {};  // the console's end of input reads as an empty line
        }
        ++records_read;
        return true;
    }

private:
    std::FILE* f_;
    char*& buf_;
    size_t& cap_;
    long& records_;
    bool console_;
};

// A record goes out in one piece: into the unit's buffer, where it is
// committed as a whole, or to the console stream in one call.
class UnitSink : public RecordSink {
public:
    UnitSink(std::FILE* console, bool printer, bool& pending_line)
        : console_(console), printer_(printer), pending_line_(pending_line) {}
    UnitSink(UnitBuffer& buffer, bool printer, bool& pending_line)
        : buffer_(&buffer), printer_(printer), pending_line_(pending_line) {}
    void put(std::string_view record) override;

private:
    void emit(std::string_view lead, std::string_view body, std::string_view end);

    std::FILE* console_ = nullptr;
    UnitBuffer* buffer_ = nullptr;
    bool printer_;
    bool& pending_line_;
};

void UnitSink::emit(std::string_view lead, std::string_view body, std::string_view end) {
    if (buffer_) {
        buffer_->append(lead);
        buffer_->append(body);
        buffer_->append(end);
        buffer_->commit();
        return;
    }
    char line[256];
    std::size_t n = lead.size() + body.size() + end.size();
    if (n <= sizeof line) {
        std::memcpy(line, lead.data(), lead.size());
        std::memcpy(line + lead.size(), body.data(), body.size());
        std::memcpy(line + lead.size() + body.size(), end.data(), end.size());
        std::fwrite(line, 1, n, console_);
    } else {
        std::fwrite(lead.data(), 1, lead.size(), console_);
        std::fwrite(body.data(), 1, body.size(), console_);
        std::fwrite(end.data(), 1, end.size(), console_);
    }
}

void UnitSink::put(std::string_view record) {
    if (!printer_) {
        emit({}, record, "\n");
        return;
    }
    // Carriage control: the first character says how this record follows
    // the one before, so the line end of each record is written only when
    // the next one comes.
    char control = record.empty() ? ' ' : record[0];
    std::string_view body = record.empty() ? record : record.substr(1);
    const char* lead;
    if (pending_line_) {
        lead = control == '0' ? "\n\n" : control == '1' ? "\n\f" : control == '+' ? "\r" : "\n";
    } else {
        lead = control == '0' ? "\n" : control == '1' ? "\f" : "";
    }
    emit(lead, body, {});
    pending_line_ = true;
}

}  // namespace

Units::Units()
    : units_(new UnitState[UNIT_LIMIT]), engine_(std::make_unique<RecordEngine>()),
      console_in_(stdin), console_out_(stdout) {
    units_[UNIT_CONSOLE].name = "console";
    units_[UNIT_CONSOLE].printer = true;
    if (std::getenv("HYDRAN_NO_SPOOLER")) use_spooler_ = false;
    install_last_words();
}

Units::~Units() {
    close_all();
}

void Units::set_console(std::FILE* in, std::FILE* out) {
    end_console_line();
    console_in_ = in;
    console_out_ = out;
}

void Units::set_printer_spooler(bool use) { use_spooler_ = use; }

Units::UnitState& Units::unit_state(int unit) const {
    if (unit < 0 || unit >= UNIT_LIMIT) {
        std::fprintf(stderr, "record engine: no unit %d\n", unit);
        std::fflush(nullptr);
        std::abort();
    }
    return units_[unit];
}

bool Units::open_input(int unit, const std::string& name) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) return false;
    close(unit);
    std::string path = trimmed_name(name);
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    u.file = f;
    u.name = path;
    u.input = true;
    u.printer = false;
    u.pipe = false;
    u.records = 0;
    return true;
}

bool Units::open_output(int unit, const std::string& name) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) return false;
    close(unit);
    std::string path = trimmed_name(name);
    if (path.empty()) return false;
    bool printer = is_printer_name(path);
    std::FILE* f = nullptr;
    bool pipe = false;
    if (printer && use_spooler_ && spooler_on_path()) {
        // A spooler that goes away must give a write error, not end the
        // program on a broken pipe signal.
        std::signal(SIGPIPE, SIG_IGN);
        f = ::popen("lpr", "w");
        pipe = f != nullptr;
    }
    // Without a spooler the printer is a spool file under the fixed name.
    if (!f) f = std::fopen(printer ? "LPT1" : path.c_str(), "w");
    if (!f) return false;
    u.file = f;
    u.buffer.attach(::fileno(f));
    u.name = printer ? "LPT1" : path;
    u.input = false;
    u.printer = printer;
    u.pipe = pipe;
    u.pending_line = false;
    u.records = 0;
    return true;
}

// Closes a unit; returns the errno of a failed final write, or 0.
int Units::close_unit(UnitState& u) {
    if (!u.file) return 0;
    int err = 0;
    if (u.buffer.attached()) {
        if (u.printer && u.pending_line) {
            u.buffer.append("\n");
            u.buffer.commit();
        }
        err = u.buffer.flush();
        u.buffer.detach();
    }
    u.pending_line = false;
    if ((std::fflush(u.file) != 0 || std::ferror(u.file)) && err == 0) err = errno ? errno : EIO;
    int rc = u.pipe ? ::pclose(u.file) : std::fclose(u.file);
    if (rc != 0 && err == 0 && !u.pipe) err = errno ? errno : EIO;
    u.file = nullptr;
    u.input = false;
    u.printer = false;
    u.pipe = false;
    return err;
}

void Units::close(int unit) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) {
        end_console_line();
        return;
    }
    bool was_output = u.file && !u.input;
    int err = close_unit(u);
    // At the close there is nothing left to end; the loss is only told.
    if (was_output && err != 0) {
        output_lost_ = true;
        console_message(" *** CANNOT WRITE UNIT " + std::to_string(unit) + " (" + u.name +
                        "): " + std::strerror(err));
    }
}

void Units::close_all() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) close(unit);
    end_console_line();
}

bool Units::is_open(int unit) const {
    if (unit == UNIT_CONSOLE) return true;
    return unit_state(unit).file != nullptr;
}

const std::string& Units::name(int unit) const { return unit_state(unit).name; }

void Units::end_console_line() {
    UnitState& c = units_[UNIT_CONSOLE];
    if (c.pending_line && console_out_) {
        std::fputc('\n', console_out_);
        std::fflush(console_out_);
    }
    c.pending_line = false;
}

void Units::read(int unit, const char* layout, std::initializer_list<In> items) {
    UnitState& u = unit_state(unit);
    bool console = unit == UNIT_CONSOLE;
    std::FILE* f = console ? console_in_ : u.file;
    if (!console && (!f || !u.input)) {
        input_fault(unit, " *** UNIT " + std::to_string(unit) + " IS NOT OPEN FOR READING");
    }
    if (console && console_out_) std::fflush(console_out_);  // the prompt must show first
    ReadFault fault;
    bool ok;
    {
        UnitSource source(f, u.line, u.line_cap, u.records, console);
        ok = engine_->read(layout, items, source, fault);
    }
    if (ok) return;
    if (fault.kind == ReadFault::EndOfRecords && std::ferror(f)) {
        fault.kind = ReadFault::ReadError;
        fault.error_number = errno ? errno : EIO;
    }
    std::string where = std::to_string(unit) + " (" + u.name + ")";
    std::string message;
    switch (fault.kind) {
    case ReadFault::EndOfRecords: message = " *** END OF FILE ON UNIT " + where + " "; break;
    case ReadFault::ReadError: message = " *** CANNOT READ UNIT " + where + " "; break;
    default: message = " *** INPUT ERROR ON UNIT " + where + ", "; break;
    }
    input_fault(unit, message + fault_text(fault));
}

void Units::input_fault(int unit, const std::string& message) {
    console_message(message);
    UnitState& report = units_[UNIT_REPORT];
    if (unit != UNIT_REPORT && report.file && !report.input) {
        UnitSink sink(report.buffer, report.printer, report.pending_line);
        sink.put(message);
        if (int err = report.buffer.flush(); err != 0) {
            output_lost_ = true;
            console_message(" *** CANNOT WRITE UNIT 6 (" + report.name + "): " + std::strerror(err));
            close_unit(report);
        }
    }
    flush_all();
    throw RunEnd{RunEnd::FileFault};
}

void Units::write(int unit, const char* layout, std::initializer_list<Out> items) {
    UnitState& u = unit_state(unit);
    bool console = unit == UNIT_CONSOLE;
    if (console) {
        if (!console_out_) return;
        UnitSink sink(console_out_, u.printer, u.pending_line);
        engine_->write(layout, items, sink);
        // The console is flushed at every write: its lines show progress.
        if (std::fflush(console_out_) != 0 || std::ferror(console_out_))
            write_fault(unit, errno ? errno : EIO);
        return;
    }
    if (!u.file || u.input) return;  // nothing is written to a unit that is not open
    // Files collect their records in the unit's buffer; what was committed
    // reaches the file at the next flush or, whatever ends the run, from
    // the last words of the process.
    UnitSink sink(u.buffer, u.printer, u.pending_line);
    engine_->write(layout, items, sink);
    if (int err = u.buffer.error(); err != 0) write_fault(unit, err);
}

void Units::flush_output() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        UnitState& u = units_[unit];
        if (!u.file || u.input) continue;
        if (int err = u.buffer.flush(); err != 0) write_fault(unit, err);
    }
}

void Units::write_fault(int unit, int error_number) {
    output_lost_ = true;
    UnitState& u = units_[unit];
    std::string message = " *** CANNOT WRITE UNIT " + std::to_string(unit) + " (" + u.name +
                          "): " + std::strerror(error_number);
    if (unit == UNIT_CONSOLE) {
        std::clearerr(console_out_);
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        units_[UNIT_CONSOLE].pending_line = false;
        // Standard error may be the console that failed: the report then
        // is the one place left that says why the run ended.
        UnitState& report = units_[UNIT_REPORT];
        if (report.file && !report.input) {
            UnitSink sink(report.buffer, report.printer, report.pending_line);
            sink.put(message);
        }
    } else {
        close_unit(u);  // its error is the one being told
        console_message(message);
    }
    close_all();
    throw RunEnd{RunEnd::FileFault};
}

std::string Units::read_console_line() {
    if (console_out_) std::fflush(console_out_);
    UnitState& c = units_[UNIT_CONSOLE];
    std::string_view line;
    if (!console_in_ || !read_line(console_in_, c.line, c.line_cap, line)) return {};
    ++c.records;
    return std::string(line);
}

void Units::console_message(std::string_view text) {
    if (!console_out_) return;
    end_console_line();
    std::fwrite(text.data(), 1, text.size(), console_out_);
    std::fputc('\n', console_out_);
    if (std::fflush(console_out_) != 0 || std::ferror(console_out_)) {
        // The console itself cannot be written: standard error is the last
        // place left, and nothing more is tried.
        std::clearerr(console_out_);
        if (console_out_ != stderr) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fputc('\n', stderr);
        }
    }
}

void Units::flush_all() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        UnitState& u = units_[unit];
        if (u.file && !u.input) u.buffer.flush();
    }
    if (console_out_) std::fflush(console_out_);
}

}  // namespace hydran
