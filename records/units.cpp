// The file units: opening by name, the printer and its spooler, reading
// and writing records through the engine, and the file layer's faults.
#include "records/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    bool borrowed = false;      // a stream the program was given: never closed
    bool prepared = false;      // opened, contents not yet replaced
    bool created = false;       // prepared and created by this run
    bool spooler = false;       // prepared for the print spooler
    std::string path;           // the file opened, for removal when abandoned
    bool pending_line = false;  // a printer record waits for its line end
    long records = 0;           // records read so far
    char* line = nullptr;       // read buffer, reused for every record
    size_t line_cap = 0;
    UnitBuffer buffer;          // records of an output file on their way to it
    std::string kept_record;    // a record read ahead, to be read again
    bool has_kept_record = false;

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
    std::string candidate;
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty entry of PATH is the current directory.
        candidate.assign(dir.empty() ? std::string_view(".") : dir);
        candidate.append("/lpr");
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

bool same_file(std::FILE* a, std::FILE* b) {
    struct stat sa, sb;
    if (::fstat(::fileno(a), &sa) != 0 || ::fstat(::fileno(b), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens `path` for writing without truncating it. `created` tells whether
// the file was made here (and is removed again if the run cannot start).
int open_without_truncating(const std::string& path, bool& created) {
    created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // A link to a file that does not exist yet: the file is made through it.
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return fd;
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
    UnitSource(std::FILE* f, Units::UnitState& u, bool console)
        : f_(f), u_(u), console_(console) {
        records_read = u.records;
    }
    ~UnitSource() override { u_.records = records_read; }
    bool next(std::string_view& record) override {
        if (u_.has_kept_record) {
            // The record read ahead; the buffer holds it until the next read.
            u_.has_kept_record = false;
            record = u_.kept_record;
        } else if (!read_line(f_, u_.line, u_.line_cap, record)) {
            if (!console_) return false;
            record = {};  // the console's end of input reads as an empty line
        }
        ++records_read;
        if (keep_first && !kept) {
            first_record.assign(record);
            kept = true;
        }
        // A tab or another control character would be taken for one column
        // and shift every field after it: such a record is not read at all.
        if (!console_) {
            if (int column = control_character_column(record)) {
                bad_column = column;
                bad_character = static_cast<unsigned char>(record[size_t(column - 1)]);
                return false;
            }
        }
        return true;
    }

    bool keep_first = false;  // read ahead: the first record is kept
    bool kept = false;
    std::string first_record;
    int bad_column = 0;
    int bad_character = 0;

private:
    std::FILE* f_;
    Units::UnitState& u_;
    bool console_;
};

// A record goes out in one piece: into the unit's buffer, where it is
// committed as a whole, or to a stream in one call.
class UnitSink : public RecordSink {
public:
    UnitSink(std::FILE* stream, bool printer, bool& pending_line)
        : stream_(stream), printer_(printer), pending_line_(pending_line) {}
    UnitSink(UnitBuffer& buffer, bool printer, bool& pending_line)
        : buffer_(&buffer), printer_(printer), pending_line_(pending_line) {}
    void put(std::string_view record) override;

private:
    void emit(std::string_view lead, std::string_view body, std::string_view end);

    std::FILE* stream_ = nullptr;
    UnitBuffer* buffer_ = nullptr;
    bool printer_;
    bool& pending_line_;
};

void UnitSink::emit(std::string_view lead, std::string_view body, std::string_view end) {
    if (buffer_) {
        if (char* at = buffer_->room(lead.size() + body.size() + end.size())) {
            for (std::string_view part : {lead, body, end}) {
                if (part.empty()) continue;
                std::memcpy(at, part.data(), part.size());
                at += part.size();
            }
        } else {
            buffer_->append(lead);
            buffer_->append(body);
            buffer_->append(end);
        }
        buffer_->commit();
        return;
    }
    char line[256];
    std::size_t n = lead.size() + body.size() + end.size();
    if (n <= sizeof line) {
        // An empty part may have no storage (a null data pointer), which
        // memcpy must not be given.
        char* at = line;
        for (std::string_view part : {lead, body, end}) {
            if (part.empty()) continue;
            std::memcpy(at, part.data(), part.size());
            at += part.size();
        }
        std::fwrite(line, 1, n, stream_);
    } else {
        std::fwrite(lead.data(), 1, lead.size(), stream_);
        std::fwrite(body.data(), 1, body.size(), stream_);
        std::fwrite(end.data(), 1, end.size(), stream_);
    }
}

void UnitSink::put(std::string_view record) {
    if (!printer_) {
        // The usual record: a line of a file, straight into its buffer.
        if (buffer_) {
            if (char* at = buffer_->room(record.size() + 1)) {
                if (!record.empty()) std::memcpy(at, record.data(), record.size());
                at[record.size()] = '\n';
                buffer_->commit();
                return;
            }
        }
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

// Files collect their records in the unit's buffer; a stream without a
// file descriptor (given by a test) is written through.
UnitSink sink_of(Units::UnitState& u, std::FILE* stream) {
    if (u.buffer.attached()) return UnitSink(u.buffer, u.printer, u.pending_line);
    return UnitSink(stream, u.printer, u.pending_line);
}

// Passes every record on, and shows it to the report's watcher.
class WatchedSink : public RecordSink {
public:
    WatchedSink(RecordSink& sink, const std::function<void(std::string_view)>& watch)
        : sink_(sink), watch_(watch) {}
    void put(std::string_view record) override {
        sink_.put(record);
        watch_(record);
    }

private:
    RecordSink& sink_;
    const std::function<void(std::string_view)>& watch_;
};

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

bool Units::start_opening(int unit, const std::string& name, std::string& path) {
    open_failure_.clear();
    if (unit == UNIT_CONSOLE) return false;
    close(unit);
    path = trimmed_name(name);
    if (path.empty()) {
        open_failure_ = "NO NAME WAS GIVEN";
        return false;
    }
    return true;
}

bool Units::open_input(int unit, const std::string& name) {
    UnitState& u = unit_state(unit);
    std::string path;
    if (!start_opening(unit, name, path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (!f) {
        open_failure_ = std::strerror(errno);
        return false;
    }
    // A folder opens for reading here but fails at its first record, which
    // would blame a record of a file that has none.
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        open_failure_ = std::strerror(EISDIR);
        return false;
    }
    u.file = f;
    u.name = path;
    u.input = true;
    u.printer = false;
    u.pipe = false;
    u.records = 0;
    u.has_kept_record = false;
    return true;
}

std::string Units::output_file_of(const std::string& name) const {
    std::string path = trimmed_name(name);
    if (!is_printer_name(path)) return path;
    if (use_spooler_ && spooler_on_path()) return {};
    return "LPT1";  // the spool file under the fixed name
}

bool Units::is_file_of_other_unit(int unit, std::FILE* f) {
    for (int other = 1; other < UNIT_LIMIT; ++other) {
        const UnitState& o = units_[other];
        if (other == unit || !o.file || !same_file(f, o.file)) continue;
        open_failure_ = "IT IS THE FILE OF UNIT " + std::to_string(other) + " (" + o.name + ")";
        return true;
    }
    return false;
}

bool Units::prepare_output(int unit, const std::string& name) {
    UnitState& u = unit_state(unit);
    std::string path;
    if (!start_opening(unit, name, path)) return false;
    bool printer = is_printer_name(path);
    u.name = printer ? "LPT1" : path;
    u.input = false;
    u.printer = printer;
    u.pipe = false;
    u.borrowed = false;
    u.pending_line = false;
    u.records = 0;
    u.created = false;
    // The spooler is started when the outputs are committed, so that a run
    // that cannot start sends nothing to the printer.
    u.spooler = printer && use_spooler_ && spooler_on_path();
    u.prepared = true;
    if (u.spooler) return true;
    // Without a spooler the printer is a spool file under the fixed name.
    u.path = printer ? "LPT1" : path;
    int fd = open_without_truncating(u.path, u.created);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        open_failure_ = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        if (u.created) ::unlink(u.path.c_str());
        u.prepared = false;
        return false;
    }
    if (is_file_of_other_unit(unit, f)) {
        std::fclose(f);
        u.prepared = false;
        return false;
    }
    u.file = f;
    return true;
}

void Units::commit_outputs() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) commit_output(units_[unit]);
}

void Units::commit_output(UnitState& u) {
    if (!u.prepared) return;
    u.prepared = false;
    if (u.spooler) {
        u.spooler = false;
        // A spooler that goes away must give a write error, not end the
        // program on a broken pipe signal.
        std::signal(SIGPIPE, SIG_IGN);
        u.file = ::popen("lpr", "we");
        u.pipe = u.file != nullptr;
        if (!u.file) u.file = std::fopen("LPT1", "we");  // no process left: the spool file
        buffer_output(u);
        return;
    }
    // Replaced only now; a device or a pipe has no contents to replace.
    struct stat st;
    if (::fstat(::fileno(u.file), &st) == 0 && S_ISREG(st.st_mode))
        (void)!::ftruncate(::fileno(u.file), 0);
    buffer_output(u);
}

// From here on the unit's records go through its buffer straight to the
// file descriptor; the stream is only flushed (of what it held before)
// and closed.
void Units::buffer_output(UnitState& u) {
    if (!u.file) return;
    std::fflush(u.file);
    const int fd = ::fileno(u.file);
    if (fd >= 0) u.buffer.attach(fd, buffer_memory_);
}

void Units::use_buffer_memory(ZeroedMemory* memory) {
    if (buffer_memory_ && memory != buffer_memory_)
        for (int unit = 0; unit < UNIT_LIMIT; ++unit) units_[unit].buffer.leave(*buffer_memory_);
    buffer_memory_ = memory;
}

void Units::abandon_outputs() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) abandon_output(units_[unit]);
}

// A prepared output goes back to what it was: closed untouched, or removed
// when this run made it.
void Units::abandon_output(UnitState& u) {
    if (!u.prepared) return;
    u.prepared = false;
    u.spooler = false;
    if (u.file) std::fclose(u.file);
    u.file = nullptr;
    if (u.created) ::unlink(u.path.c_str());
    u.created = false;
}

bool Units::open_output(int unit, const std::string& name) {
    if (!prepare_output(unit, name)) return false;
    commit_output(units_[unit]);
    if (!units_[unit].file) {
        open_failure_ = std::strerror(errno);
        return false;
    }
    return true;
}

void Units::attach_output(int unit, std::FILE* stream, const std::string& name) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) return;
    close(unit);
    u.file = stream;
    u.name = name;
    u.input = false;
    u.printer = false;
    u.pipe = false;
    u.borrowed = true;
    u.pending_line = false;
    u.records = 0;
    buffer_output(u);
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
    } else if (u.printer && u.pending_line) {
        std::fputc('\n', u.file);
    }
    u.pending_line = false;
    if ((std::fflush(u.file) != 0 || std::ferror(u.file)) && err == 0) err = errno ? errno : EIO;
    if (u.borrowed) {
        // Not ours to close; its errors are ours to tell.
        std::clearerr(u.file);
    } else if (u.pipe) {
        int status = ::pclose(u.file);
        if (status != 0) tell_spooler_failure(status);
    } else if (std::fclose(u.file) != 0 && err == 0) {
        err = errno ? errno : EIO;
    }
    u.file = nullptr;
    u.input = false;
    u.printer = false;
    u.pipe = false;
    u.borrowed = false;
    u.has_kept_record = false;
    return err;
}

// A printout the spooler did not take is a lost output.
void Units::tell_spooler_failure(int status) {
    output_lost_ = true;
    std::string how;
    if (status == -1) how = std::string("(") + std::strerror(errno) + ")";
    else if (WIFEXITED(status)) how = "WITH EXIT STATUS " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) how = "ON SIGNAL " + std::to_string(WTERMSIG(status));
    else how = "WITH STATUS " + std::to_string(status);
    console_message(" *** THE PRINT SPOOLER FAILED " + how + ": THE REPORT WAS NOT PRINTED");
}

void Units::close(int unit) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) {
        end_console_line();
        return;
    }
    abandon_output(u);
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
        UnitSource source(f, u, console);
        ok = engine_->read(layout, items, source, fault);
        if (!ok && source.bad_column != 0) {
            fault.kind = ReadFault::ControlCharacter;
            fault.column = source.bad_column;
            fault.character = source.bad_character;
        }
    }
    if (ok) return;
    read_fault(unit, fault);
}

bool Units::read_ahead(int unit, const char* layout, std::initializer_list<In> items) {
    UnitState& u = unit_state(unit);
    if (unit == UNIT_CONSOLE || !u.file || !u.input) {
        input_fault(unit, " *** UNIT " + std::to_string(unit) + " IS NOT OPEN FOR READING");
    }
    ReadFault fault;
    bool ok;
    {
        UnitSource source(u.file, u, false);
        source.keep_first = true;
        ok = engine_->read(layout, items, source, fault);
        if (!ok && source.bad_column != 0) {
            fault.kind = ReadFault::ControlCharacter;
            fault.column = source.bad_column;
            fault.character = source.bad_character;
        }
        if (ok && source.kept) {
            u.kept_record = std::move(source.first_record);
            u.has_kept_record = true;
            --source.records_read;  // it is read again, and counted then
        }
        if (!ok && !source.kept && fault.kind == ReadFault::EndOfRecords && !std::ferror(u.file))
            return false;
    }
    if (ok) return true;
    read_fault(unit, fault);
}

void Units::read_fault(int unit, ReadFault& fault) {
    UnitState& u = unit_state(unit);
    std::FILE* f = unit == UNIT_CONSOLE ? console_in_ : u.file;
    if (fault.kind == ReadFault::EndOfRecords && f && std::ferror(f)) {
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
    if (unit != UNIT_REPORT && report.file && !report.input && !report.prepared) {
        UnitSink sink = sink_of(report, report.file);
        sink.put(message);
        if (report_watch_) report_watch_(message);
        if (int err = flush_unit(report); err != 0) {
            output_lost_ = true;
            console_message(" *** CANNOT WRITE UNIT 6 (" + report.name + "): " + std::strerror(err));
            close_unit(report);
        }
    }
    flush_all();
    throw RunEnd{RunEnd::FileFault};
}

// Writes what the unit holds out to its file: returns 0 or the errno.
int Units::flush_unit(UnitState& u) {
    if (u.buffer.attached()) return u.buffer.flush();
    if (std::fflush(u.file) != 0 || std::ferror(u.file)) return errno ? errno : EIO;
    return 0;
}

void Units::flush_output() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        UnitState& u = units_[unit];
        if (!u.file || u.input || u.prepared) continue;
        if (int err = flush_unit(u); err != 0) write_fault(unit, err);
    }
}

void Units::write(int unit, const char* layout, std::initializer_list<Out> items) {
    UnitState& u = unit_state(unit);
    bool console = unit == UNIT_CONSOLE;
    std::FILE* f = console ? console_out_ : u.file;
    // Nothing is written to a unit that is not open (or not yet replaced).
    if (!f || (!console && (u.input || u.prepared))) return;
    UnitSink sink = sink_of(u, f);
    // The report and the console show numbers in full; the other units
    // are files that programs read back by their columns.
    const bool widen = unit == UNIT_REPORT || console;
    if (unit == UNIT_REPORT && report_watch_) {
        WatchedSink watched(sink, report_watch_);
        engine_->write(layout, items, watched, widen);
    } else {
        engine_->write(layout, items, sink, widen);
    }
    if (u.buffer.attached()) {
        // Committed records reach the file at the next flush or, whatever
        // ends the run, from the last words of the process.
        if (int err = u.buffer.error(); err != 0) write_fault(unit, err);
        return;
    }
    // The console (and a report on a stream without a file descriptor)
    // is flushed at every write, so that what was written stays.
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
        if (report.file && !report.input && !report.prepared) {
            UnitSink sink = sink_of(report, report.file);
            sink.put(message);
            if (report_watch_) report_watch_(message);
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

void Units::watch_report(std::function<void(std::string_view)> watch) {
    report_watch_ = std::move(watch);
}

void Units::flush_all() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        UnitState& u = units_[unit];
        if (u.file && !u.input) {
            u.buffer.flush();
            std::fflush(u.file);
        }
    }
    if (console_out_) std::fflush(console_out_);
}

}  // namespace hydran
