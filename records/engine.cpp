// The record engine: layouts applied to item lists.
#include "records/engine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "records/fields.h"
#include "records/layout.h"
#include "records/line_splitter.h"

namespace hydran {

namespace {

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
void write_chars_field(RecordText& record, const char* text, int item_width, int w) {
    if (w == 0) w = item_width;
    if (item_width < w) {
        record.append_blanks(size_t(w - item_width));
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

void RecordText::grow(std::size_t needed) {
    store_.resize(std::max(needed, 2 * store_.size()), ' ');
}

const Layout& RecordEngine::find_or_parse(const char* text) {
    auto found = cache_.find(text);
    if (found == cache_.end() || std::strcmp(found->second.text.c_str(), text) != 0) {
        auto parsed = std::make_unique<Layout>();
        std::string error;
        if (!parse_layout(text, *parsed, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::fflush(nullptr);
            std::abort();
        }
        CachedLayout& slot = cache_[text];
        slot.text = text;
        slot.layout = std::move(parsed);
        found = cache_.find(text);
    }
    recent_[recent_slot(text)] = Recent{text, &found->second};
    return *found->second.layout;
}

namespace {

// Columns an integer needs: its digits and, when negative, the sign.
int integer_columns(int64_t v) {
    uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits + (v < 0 ? 1 : 0);
}

// The width of an I field for `v`: its own, or wider when allowed and
// needed. When widening, a number of five columns or more that fills its
// field right after a digit gets one column more, so that a blank keeps it
// apart from the number before it ("10100 10201", not "1010010201"). No
// number of a data set within the former fixed tables (numbers below
// 2000, counts to 1000) has five columns, so their reports keep every
// column.
int integer_field_width(int64_t v, int w, bool widen, char previous) {
    if (!widen) return w;
    const int needed = integer_columns(v);
    const int width = needed > w ? needed : w;
    const bool after_digit = previous >= '0' && previous <= '9';
    return needed >= 5 && needed >= w && after_digit ? width + 1 : width;
}

}  // namespace

void RecordEngine::write(const char* text, std::initializer_list<Out> items, RecordSink& sink,
                         bool widen_integers) {
    const Layout& lay = layout(text);
    OutCursor cur(items.begin(), items.end());
    record_.clear();
    // nX only moves the position: its blanks are written when something
    // follows them in the record, so a record ends after its last field.
    size_t pending_blanks = 0;
    auto end_record = [&] {
        sink.put(record_.view());
        record_.clear();
        pending_blanks = 0;
    };
    const Desc* const descs = lay.descs.data();
    const size_t count = lay.descs.size();
    size_t i = 0;
    while (true) {
        if (i == count) {
            if (!cur.more()) break;
            if (!lay.has_data) layout_misuse(text, "items given to a layout without data fields");
            end_record();
            i = lay.restart;
            continue;
        }
        const Desc& d = descs[i++];
        switch (d.kind) {
        case DescKind::Skip: pending_blanks += d.w; continue;
        case DescKind::Slash: end_record(); continue;
        case DescKind::Text:
            record_.append_blanks(pending_blanks);
            pending_blanks = 0;
            record_.append(lay.text.data() + d.text_off, d.text_len);
            continue;
        case DescKind::Int:
        case DescKind::Real:
        case DescKind::Chars: break;
        }
        // Output stops at the first data field without an item.
        if (!cur.more()) break;
        record_.append_blanks(pending_blanks);
        pending_blanks = 0;
        // The fields of the report's tables, a real by an F field and an
        // integer by an I field, are written here; the others aside.
        const Out& o = cur.item();
        if (d.kind == DescKind::Real && o.kind() == Out::Kind::Real) {
            float f = o.real_value();
            if (!std::isfinite(f)) ++nonfinite_written_;
            format_real_field(record_.extend(d.w), f, d.w, d.d);
        } else if (d.kind == DescKind::Int && o.kind() == Out::Kind::Int) {
            const int w = integer_field_width(o.int_value(), d.w, widen_integers, record_.last());
            format_integer_field(record_.extend(w), o.int_value(), w);
        } else {
            write_data(text, d, cur, widen_integers);
        }
        cur.next();
    }
    sink.put(record_.view());
}

void RecordEngine::write_data(const char* text, const Desc& d, OutCursor& cur, bool widen_integers) {
    const Out& o = cur.item();
    if (d.kind == DescKind::Chars) {
        if (o.kind() != Out::Kind::Chars) layout_misuse(text, "a number for an A field");
        const char* chars = static_cast<const char*>(o.ptr()) + size_t(cur.sub()) * size_t(o.width());
        write_chars_field(record_, chars, o.width(), d.w);
        return;
    }
    if (!is_numeric_out(o.kind())) layout_misuse(text, "characters for a numeric field");
    double v = out_numeric(o, cur.sub());
    if (!std::isfinite(v)) ++nonfinite_written_;
    if (d.kind == DescKind::Int) {
        // A real written by an I field gives its integer part, as an
        // assignment to an integer would.
        if (!out_is_integer(o) && !(v > -1e18 && v < 1e18)) {
            std::memset(record_.extend(d.w), '*', d.w);
            return;
        }
        // Only integers are widened: a real is a value, not a number that
        // names something.
        const int w = out_is_integer(o) ? integer_field_width(static_cast<int64_t>(v), d.w,
                                                              widen_integers, record_.last())
                                        : d.w;
        format_integer_field(record_.extend(w), static_cast<int64_t>(v), w);
    } else {
        char* field = record_.extend(d.w);
        format_real_field(field, static_cast<float>(v), d.w, d.d);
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

// The lines of a text as records.
class LineSource : public RecordSource {
public:
    explicit LineSource(std::string_view text) : lines_(text) {}
    bool next(std::string_view& record) override {
        if (!lines_.next(record)) return false;
        ++records_read;
        return true;
    }

private:
    LineSplitter lines_;
};


}  // namespace

std::string format_records(const char* layout, std::initializer_list<Out> items) {
    RecordEngine engine;
    std::string out;
    StringSink sink(out);
    engine.write(layout, items, sink);
    return out;
}

RecordFormatter::RecordFormatter() : engine_(std::make_unique<RecordEngine>()) {}
RecordFormatter::~RecordFormatter() = default;

std::string& RecordFormatter::format(const char* layout, std::initializer_list<Out> items) {
    text_.clear();
    StringSink sink(text_);
    engine_->write(layout, items, sink);
    return text_;
}

bool parse_records(std::string_view lines, const char* layout, std::initializer_list<In> items,
                   std::string* error) {
    RecordEngine engine;
    LineSource source(lines);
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

int control_character_column(std::string_view record) {
    for (std::size_t i = 0; i < record.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(record[i]);
        if (c < 0x20 || c == 0x7f) return int(i) + 1;
    }
    return 0;
}

std::string fault_text(const ReadFault& f) {
    switch (f.kind) {
    case ReadFault::NotANumber:
        return "RECORD " + std::to_string(f.record) + ": '" + f.text + "' IS NOT A NUMBER";
    case ReadFault::OutOfRange:
        return "RECORD " + std::to_string(f.record) + ": '" + f.text + "' IS OUT OF RANGE";
    case ReadFault::EndOfRecords: return "AFTER RECORD " + std::to_string(f.record);
    case ReadFault::ReadError:
        return "AFTER RECORD " + std::to_string(f.record) + ": " + std::strerror(f.error_number);
    case ReadFault::ControlCharacter: {
        std::string where =
            "RECORD " + std::to_string(f.record) + ", COLUMN " + std::to_string(f.column) + ": ";
        std::string what = f.character == '\t'
                               ? "A TAB CHARACTER"
                               : "A CONTROL CHARACTER (CODE " + std::to_string(f.character) + ")";
        return where + what +
               " - THE DATA FILE MUST USE SPACES IN ITS COLUMNS (FOR TABS: expand -t 8)";
    }
    case ReadFault::None: break;
    }
    return {};
}

}  // namespace hydran
