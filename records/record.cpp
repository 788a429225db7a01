// The record engine: layouts applied to item lists, and the file units.
#include "records/record.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "records/convert.h"
#include "records/layout.h"

namespace hydran {

namespace {

// ---------------------------------------------------------------------------
// Item cursors: walk the items of a list one element at a time, runs of
// table elements and character arrays included.

class OutCursor {
public:
    OutCursor(const Out* begin, const Out* end) : it_(begin), end_(end) {}

    bool more() {
        while (it_ != end_ && sub_ >= it_->count()) {
            ++it_;
            sub_ = 0;
        }
        return it_ != end_;
    }
    const Out& item() const { return *it_; }
    int sub() const { return sub_; }
    void next() { ++sub_; }

private:
    const Out* it_;
    const Out* end_;
    int sub_ = 0;
};

class InCursor {
public:
    InCursor(const In* begin, const In* end) : it_(begin), end_(end) {}

    bool more() {
        while (it_ != end_ && sub_ >= it_->count()) {
            ++it_;
            sub_ = 0;
        }
        return it_ != end_;
    }
    const In& item() const { return *it_; }
    int sub() const { return sub_; }
    void next() { ++sub_; }

private:
    const In* it_;
    const In* end_;
    int sub_ = 0;
};

[[noreturn]] void layout_misuse(const char* layout, const char* why) {
    std::fprintf(stderr, "record layout \"%s\": %s\n", layout, why);
    std::fflush(nullptr);
    std::abort();
}

bool is_numeric_out(Out::Kind k) { return k != Out::Kind::Chars; }

double out_numeric(const Out& o, int sub) {
    switch (o.kind()) {
    case Out::Kind::Int: return o.int_value();
    case Out::Kind::Real: return o.real_value();
    case Out::Kind::I16Run: return static_cast<const int16_t*>(o.ptr())[sub];
    case Out::Kind::I32Run: return static_cast<const int32_t*>(o.ptr())[sub];
    case Out::Kind::F32Run: return static_cast<const float*>(o.ptr())[sub];
    case Out::Kind::Chars: break;
    }
    return 0;
}

bool out_is_integer(const Out& o) {
    return o.kind() == Out::Kind::Int || o.kind() == Out::Kind::I16Run ||
           o.kind() == Out::Kind::I32Run;
}

// Aw output: a shorter item stands right-justified, a longer one gives its
// leftmost w characters.
void write_chars_field(std::string& record, const char* text, int item_width, int w) {
    if (w == 0) w = item_width;
    if (item_width < w) {
        record.append(size_t(w - item_width), ' ');
        record.append(text, size_t(item_width));
    } else {
        record.append(text, size_t(w));
    }
}

// Aw input: a shorter field is padded with blanks, a longer one gives its
// rightmost characters to the item.
void read_chars_field(std::string_view field, char* item, int item_width) {
    int w = int(field.size());
    if (w >= item_width) {
        std::memcpy(item, field.data() + (w - item_width), size_t(item_width));
    } else {
        std::memcpy(item, field.data(), size_t(w));
        std::memset(item + w, ' ', size_t(item_width - w));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Where the records of a write go, and where those of a read come from.

class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void put(std::string_view record) = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The next record, or false at the end of the records.
    virtual bool next(std::string_view& record) = 0;
    long records_read = 0;
};

struct ReadFault {
    enum Kind { None, NotANumber, OutOfRange, EndOfRecords, ReadError } kind = None;
    std::string text;  // the offending field, blanks trimmed
    long record = 0;   // record number (line number) of the fault
    int error_number = 0;
};

// ---------------------------------------------------------------------------
// Layout cache and the read and write walks.

class RecordEngine {
public:
    RecordEngine() {
        record_.reserve(256);
        field_.reserve(64);
    }

    const Layout& layout(const char* text) {
        auto found = cache_.find(text);
        if (found != cache_.end()) return *found->second;
        auto parsed = std::make_unique<Layout>();
        std::string error;
        if (!parse_layout(text, *parsed, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::fflush(nullptr);
            std::abort();
        }
        return *cache_.emplace(text, std::move(parsed)).first->second;
    }

    void write(const char* text, std::initializer_list<Out> items, RecordSink& sink);
    bool read(const char* text, std::initializer_list<In> items, RecordSource& source,
              ReadFault& fault);

private:
    void write_data(const char* text, const Desc& d, OutCursor& cur);
    bool read_data(const char* text, const Desc& d, std::string_view field, InCursor& cur,
                   ReadFault& fault);

    std::unordered_map<const char*, std::unique_ptr<Layout>> cache_;
    std::string record_;  // the record being written, reused
    std::string field_;   // text of a faulty field
};

void RecordEngine::write(const char* text, std::initializer_list<Out> items, RecordSink& sink) {
    const Layout& lay = layout(text);
    OutCursor cur(items.begin(), items.end());
    record_.clear();
    // nX only moves the position: its blanks are written when something
    // follows them in the record, so a record ends after its last field.
    size_t pending_blanks = 0;
    auto end_record = [&] {
        sink.put(record_);
        record_.clear();
        pending_blanks = 0;
    };
    size_t i = 0;
    while (true) {
        if (i == lay.descs.size()) {
            if (!cur.more()) break;
            if (!lay.has_data) layout_misuse(text, "items given to a layout without data fields");
            end_record();
            i = lay.restart;
            continue;
        }
        const Desc& d = lay.descs[i];
        if (d.kind == DescKind::Skip) {
            pending_blanks += d.w;
        } else if (d.kind == DescKind::Slash) {
            end_record();
        } else if (d.kind == DescKind::Text) {
            record_.append(pending_blanks, ' ');
            pending_blanks = 0;
            record_.append(lay.text, d.text_off, d.text_len);
        } else {
            // Output stops at the first data field without an item.
            if (!cur.more()) break;
            record_.append(pending_blanks, ' ');
            pending_blanks = 0;
            write_data(text, d, cur);
            cur.next();
        }
        ++i;
    }
    sink.put(record_);
}

void RecordEngine::write_data(const char* text, const Desc& d, OutCursor& cur) {
    const Out& o = cur.item();
    if (d.kind == DescKind::Chars) {
        if (o.kind() != Out::Kind::Chars) layout_misuse(text, "a number for an A field");
        const char* chars = static_cast<const char*>(o.ptr()) + size_t(cur.sub()) * size_t(o.width());
        write_chars_field(record_, chars, o.width(), d.w);
        return;
    }
    if (!is_numeric_out(o.kind())) layout_misuse(text, "characters for a numeric field");
    double v = out_numeric(o, cur.sub());
    if (d.kind == DescKind::Int) {
        // A real written by an I field gives its integer part, as an
        // assignment to an integer would.
        if (!out_is_integer(o) && !(v > -1e18 && v < 1e18)) {
            record_.append(d.w, '*');
            return;
        }
        write_integer_field(record_, static_cast<int64_t>(v), d.w);
    } else {
        write_real_field(record_, static_cast<float>(v), d.w, d.d);
    }
}

bool RecordEngine::read(const char* text, std::initializer_list<In> items, RecordSource& source,
                        ReadFault& fault) {
    const Layout& lay = layout(text);
    InCursor cur(items.begin(), items.end());
    std::string_view rec;
    if (!source.next(rec)) {
        fault.kind = ReadFault::EndOfRecords;
        fault.record = source.records_read;
        return false;
    }
    size_t col = 0;
    size_t i = 0;
    while (true) {
        if (i == lay.descs.size()) {
            if (!cur.more()) break;
            if (!lay.has_data) layout_misuse(text, "items given to a layout without data fields");
            i = lay.restart;
            col = 0;
            if (!source.next(rec)) {
                fault.kind = ReadFault::EndOfRecords;
                fault.record = source.records_read;
                return false;
            }
            continue;
        }
        const Desc& d = lay.descs[i++];
        if (d.kind == DescKind::Skip) {
            col += d.w;
        } else if (d.kind == DescKind::Text) {
            col += d.text_len;  // text is not read; its columns are passed over
        } else if (d.kind == DescKind::Slash) {
            col = 0;
            if (!source.next(rec)) {
                fault.kind = ReadFault::EndOfRecords;
                fault.record = source.records_read;
                return false;
            }
        } else {
            // The rest of the record is ignored once the list ends.
            if (!cur.more()) break;
            // Columns beyond the end of the record read as blanks.
            std::string_view field;
            if (col < rec.size()) field = rec.substr(col, d.w);
            size_t used = d.w;
            if (d.kind != DescKind::Chars) {
                // A comma ends a numeric field early; the next field
                // begins right after it.
                size_t comma = field.find(',');
                if (comma != std::string_view::npos) {
                    field = field.substr(0, comma);
                    used = comma + 1;
                }
            }
            if (!read_data(text, d, field, cur, fault)) {
                fault.record = source.records_read;
                return false;
            }
            cur.next();
            col += used;
        }
    }
    return true;
}

bool RecordEngine::read_data(const char* text, const Desc& d, std::string_view field,
                             InCursor& cur, ReadFault& fault) {
    const In& item = cur.item();
    size_t sub = size_t(cur.sub());
    if (d.kind == DescKind::Chars) {
        if (item.kind() != In::Kind::Chars) layout_misuse(text, "a number item for an A field");
        char* chars = static_cast<char*>(item.ptr()) + sub * size_t(item.width());
        // A field beyond the end of the record is all blanks.
        size_t w = d.w == 0 ? size_t(item.width()) : d.w;
        if (field.size() < w) {
            field_.assign(field);
            field_.append(w - field.size(), ' ');
            field = field_;
        }
        read_chars_field(field, chars, item.width());
        return true;
    }
    if (item.kind() == In::Kind::Chars) layout_misuse(text, "a character item for a numeric field");

    FieldStatus status;
    int64_t iv = 0;
    float fv = 0.0f;
    if (d.kind == DescKind::Int) {
        status = read_integer_field(field, iv);
        fv = static_cast<float>(iv);
    } else {
        status = read_real_field(field, d.d, fv);
        // A real field read into an integer item keeps its integer part.
        if (status == FieldStatus::Ok) {
            if (fv > -9.2e18f && fv < 9.2e18f) iv = static_cast<int64_t>(fv);
            else status = FieldStatus::OutOfRange;
        }
    }
    if (status == FieldStatus::Ok) {
        switch (item.kind()) {
        case In::Kind::I16:
            if (iv < INT16_MIN || iv > INT16_MAX) status = FieldStatus::OutOfRange;
            else static_cast<int16_t*>(item.ptr())[sub] = static_cast<int16_t>(iv);
            break;
        case In::Kind::I32:
            if (iv < INT32_MIN || iv > INT32_MAX) status = FieldStatus::OutOfRange;
            else static_cast<int32_t*>(item.ptr())[sub] = static_cast<int32_t>(iv);
            break;
        case In::Kind::F32: static_cast<float*>(item.ptr())[sub] = fv; break;
        case In::Kind::Chars: break;
        }
    }
    if (status == FieldStatus::Ok) return true;
    fault.kind = status == FieldStatus::NotANumber ? ReadFault::NotANumber : ReadFault::OutOfRange;
    size_t b = 0, e = field.size();
    while (b < e && (field[b] == ' ' || field[b] == '\t')) ++b;
    while (e > b && (field[e - 1] == ' ' || field[e - 1] == '\t')) --e;
    fault.text.assign(field.substr(b, e - b));
    return false;
}

// ---------------------------------------------------------------------------
// Pure helpers.

namespace {

class StringSink : public RecordSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void put(std::string_view record) override {
        if (!first_) out_.push_back('\n');
        first_ = false;
        out_.append(record);
    }

private:
    std::string& out_;
    bool first_ = true;
};

// Splits text into lines at '\n'; a '\r' before the '\n' is dropped, and
// a last line without '\n' counts.
class LineSplitter : public RecordSource {
public:
    explicit LineSplitter(std::string_view text) : rest_(text), done_(false) {}
    bool next(std::string_view& record) override {
        if (done_) return false;
        size_t nl = rest_.find('\n');
        if (nl == std::string_view::npos) {
            record = rest_;
            done_ = true;
            // An empty text after the last '\n' is no further line.
            if (record.empty() && records_read > 0) return false;
        } else {
            record = rest_.substr(0, nl);
            rest_.remove_prefix(nl + 1);
            if (rest_.empty()) done_ = true;
        }
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        ++records_read;
        return true;
    }

private:
    std::string_view rest_;
    bool done_;
};

std::string fault_text(const ReadFault& f) {
    switch (f.kind) {
    case ReadFault::NotANumber:
        return "RECORD " + std::to_string(f.record) + ": '" + f.text + "' IS NOT A NUMBER";
    case ReadFault::OutOfRange:
        return "RECORD " + std::to_string(f.record) + ": '" + f.text + "' IS OUT OF RANGE";
    case ReadFault::EndOfRecords: return "AFTER RECORD " + std::to_string(f.record);
    case ReadFault::ReadError:
        return "AFTER RECORD " + std::to_string(f.record) + ": " + std::strerror(f.error_number);
    case ReadFault::None: break;
    }
    return {};
}

}  // namespace

std::string format_records(const char* layout, std::initializer_list<Out> items) {
    RecordEngine engine;
    std::string out;
    StringSink sink(out);
    engine.write(layout, items, sink);
    return out;
}

bool parse_records(std::string_view lines, const char* layout, std::initializer_list<In> items,
                   std::string* error) {
    RecordEngine engine;
    LineSplitter source(lines);
    ReadFault fault;
    if (engine.read(layout, items, source, fault)) return true;
    if (error) {
        *error = fault.kind == ReadFault::EndOfRecords ? "END OF RECORDS " + fault_text(fault)
                                                        : fault_text(fault);
    }
    return false;
}

std::string layout_error(const char* layout) {
    Layout parsed;
    std::string error;
    if (parse_layout(layout, parsed, &error)) return {};
    return error;
}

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
