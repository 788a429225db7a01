// The record engine: every line the program reads or writes goes through
// a record layout (a list of edit descriptors such as "(2X,I4,F10.2)")
// applied to a unit and a list of items.
//
//   io.read(UNIT_INPUT, "(I1,I4,7I5,2F10.6,F10.7,2I5)", {m.eps_flag, ...});
//   io.write(UNIT_REPORT, "(' LINE',I5,' IS CLOSED')", {number});
//
// Layouts are parsed once and cached by the address of their text; the
// layout texts are string literals that stay put for the whole run (a text
// that changes at the same address is recognised and parsed again).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace hydran {

// Unit numbers.
constexpr int UNIT_CONSOLE = 0;
constexpr int UNIT_INPUT = 5;
constexpr int UNIT_REPORT = 6;
constexpr int UNIT_RESULTS = 8;
constexpr int UNIT_GEOMETRY = 9;
constexpr int UNIT_EQUS = 10;
constexpr int UNIT_LIMIT = 11;  // unit numbers are 0..UNIT_LIMIT-1

// Thrown to leave the run sequence for main. Only the two run-ending
// exits (and the file layer's fatal errors, which end the run the same
// way) use it.
struct RunEnd {
    enum Kind {
        Completion,  // normal end
        Error,       // error exit: the report gets the error message first
        FileFault,   // the file layer has already said what went wrong
    };
    Kind kind;
    // The completion exit taken after a message that stopped the analysis
    // (a junction whose pipes are all closed, equations that cannot be
    // solved): the run ends as on completion, but it is a failed run.
    bool analysis_stopped = false;
};

// An item of a read list: a variable, or a run of table elements.
class In {
public:
    enum class Kind : uint8_t { I16, I32, F32, Chars };
    In(int16_t& v) : kind_(Kind::I16), ptr_(&v) {}
    In(int32_t& v) : kind_(Kind::I32), ptr_(&v) {}
    In(float& v) : kind_(Kind::F32), ptr_(&v) {}
    In(std::span<int16_t> s) : kind_(Kind::I16), ptr_(s.data()), count_(int(s.size())) {}
    In(std::span<int32_t> s) : kind_(Kind::I32), ptr_(s.data()), count_(int(s.size())) {}
    In(std::span<float> s) : kind_(Kind::F32), ptr_(s.data()), count_(int(s.size())) {}
    // `count` character items of `width` characters each, stored one after
    // the other from `text` (a title of sixty 4-character words, a name).
    static In chars(char* text, int width, int count = 1) {
        In i(Kind::Chars, text, count);
        i.width_ = width;
        return i;
    }
    Kind kind() const { return kind_; }
    void* ptr() const { return ptr_; }
    int count() const { return count_; }
    int width() const { return width_; }

private:
    In(Kind k, void* p, int n) : kind_(k), ptr_(p), count_(n) {}
    Kind kind_;
    void* ptr_;
    int count_ = 1;
    int width_ = 0;
};

// An item of a write list: a value, or a run of table elements.
class Out {
public:
    enum class Kind : uint8_t { Int, Real, Chars, I16Run, I32Run, F32Run };
    Out(int v) : kind_(Kind::Int), i_(v) {}
    Out(float v) : kind_(Kind::Real), f_(v) {}
    Out(double v) : kind_(Kind::Real), f_(static_cast<float>(v)) {}
    Out(std::span<const int16_t> s) : kind_(Kind::I16Run), p_(s.data()), count_(int(s.size())) {}
    Out(std::span<const int32_t> s) : kind_(Kind::I32Run), p_(s.data()), count_(int(s.size())) {}
    Out(std::span<const float> s) : kind_(Kind::F32Run), p_(s.data()), count_(int(s.size())) {}
    // `count` character items of `width` characters each.
    static Out chars(const char* text, int width, int count = 1) {
        Out o(Kind::Chars);
        o.p_ = text;
        o.width_ = width;
        o.count_ = count;
        return o;
    }
    Kind kind() const { return kind_; }
    int count() const { return count_; }
    int width() const { return width_; }
    int int_value() const { return i_; }
    float real_value() const { return f_; }
    const void* ptr() const { return p_; }

private:
    explicit Out(Kind k) : kind_(k) {}
    Kind kind_;
    int i_ = 0;
    float f_ = 0;
    const void* p_ = nullptr;
    int count_ = 1;
    int width_ = 0;
};

// Pure conversion helpers, exposed for tests and for callers that need
// the engine's text without a unit.
// Formats one record (or several, separated by '\n') as written by layout.
std::string format_records(const char* layout, std::initializer_list<Out> items);

class RecordEngine;  // records/engine.h

// format_records for a writer of many records: each layout is parsed once
// for all of them (format_records parses it at every call), and the text
// goes to one buffer used again.
class RecordFormatter {
public:
    RecordFormatter();
    ~RecordFormatter();
    RecordFormatter(const RecordFormatter&) = delete;
    RecordFormatter& operator=(const RecordFormatter&) = delete;
    // The records as format_records makes them, until the next call.
    std::string& format(const char* layout, std::initializer_list<Out> items);

private:
    std::unique_ptr<RecordEngine> engine_;
    std::string text_;
};
// Parses records (separated by '\n') by layout into items; returns false
// with a message in *error when a field cannot be converted or the lines
// run out.
bool parse_records(std::string_view lines, const char* layout,
                   std::initializer_list<In> items, std::string* error);
// Empty when `layout` is a layout the engine understands, else the reason.
// (The engine itself stops the program on a malformed layout: a layout is
// part of the program's text, not of its data.)
std::string layout_error(const char* layout);

}  // namespace hydran
