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
        std::string candidate = dir + "/lpr";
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

class UnitSink : public RecordSink {
public:
    UnitSink(std::FILE* f, bool printer, bool& pending_line)
        : f_(f), printer_(printer), pending_line_(pending_line) {}
    void put(std::string_view record) override;

private:
    std::FILE* f_;
    bool printer_;
    bool& pending_line_;
};

void UnitSink::put(std::string_view record) {
    if (!printer_) {
        std::fwrite(record.data(), 1, record.size(), f_);
        std::fputc('\n', f_);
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
    std::fputs(lead, f_);
    std::fwrite(body.data(), 1, body.size(), f_);
    pending_line_ = true;
}

}  // namespace

Units::Units()
    : units_(new UnitState[UNIT_LIMIT]), engine_(std::make_unique<RecordEngine>()),
      console_in_(stdin), console_out_(stdout) {
    units_[UNIT_CONSOLE].name = "console";
    units_[UNIT_CONSOLE].printer = true;
    if (std::getenv("HYDRAN_NO_SPOOLER")) use_spooler_ = false;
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
    if (u.printer && u.pending_line) std::fputc('\n', u.file);
    u.pending_line = false;
    int err = 0;
    if (std::fflush(u.file) != 0 || std::ferror(u.file)) err = errno ? errno : EIO;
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
        UnitSink sink(report.file, report.printer, report.pending_line);
        sink.put(message);
        if (std::fflush(report.file) != 0 || std::ferror(report.file)) {
            int err = errno ? errno : EIO;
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
    std::FILE* f = console ? console_out_ : u.file;
    if (!f || (!console && u.input)) return;  // nothing is written to a unit that is not open
    UnitSink sink(f, u.printer, u.pending_line);
    engine_->write(layout, items, sink);
    // The console and the report are flushed at every write, so that what
    // was written stays whatever ends the run.
    bool flush = console || unit == UNIT_REPORT;
    if ((flush && std::fflush(f) != 0) || std::ferror(f)) write_fault(unit, errno ? errno : EIO);
}

long Units::nonfinite_numbers_written() const { return engine_->nonfinite_written(); }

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
            UnitSink sink(report.file, report.printer, report.pending_line);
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
        if (u.file && !u.input) std::fflush(u.file);
    }
    if (console_out_) std::fflush(console_out_);
}

}  // namespace hydran
