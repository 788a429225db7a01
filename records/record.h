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

class ZeroedMemory;  // solver/matx10/zeroed_memory.h
class RecordEngine;  // layout cache and conversion, records/record.cpp
struct ReadFault;    // records/engine.h

// The file units of a run. Unit 0 is the console (standard input and
// output); the others are opened by name. A unit opened on the name
// "LPT1" for writing is the printer.
class Units {
public:
    Units();
    ~Units();
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    // Console streams; tests and the batch mode replace them.
    void set_console(std::FILE* in, std::FILE* out);

    // Opening. Each returns false (and opens nothing) when the file cannot
    // be opened; the caller reports it, with open_failure() as the reason.
    // An output is never opened on the file of another open unit (compared
    // as files, so links and other spellings of a name are caught).
    bool open_input(int unit, const std::string& name);
    bool open_output(int unit, const std::string& name);
    // Opening the outputs of a run together: prepare_output opens a file
    // without touching its contents (creating it when missing), and
    // commit_outputs then replaces the contents of every prepared file, or
    // abandon_outputs closes them and removes the files it created. A run
    // that cannot open all of its files thus leaves every file as it was.
    bool prepare_output(int unit, const std::string& name);
    void commit_outputs();
    void abandon_outputs();
    // A stream the program was given (standard output) as an output unit:
    // written as it stands (appending where it appends, a pipe where it is
    // a pipe), flushed at the close but never closed or truncated.
    void attach_output(int unit, std::FILE* stream, const std::string& name);
    // Why the last open failed.
    const std::string& open_failure() const { return open_failure_; }
    // The file that opening `name` for output writes: the spool file LPT1
    // for the printer without a spooler; empty for the print spooler.
    std::string output_file_of(const std::string& name) const;
    void close(int unit);
    void close_all();
    bool is_open(int unit) const;
    const std::string& name(int unit) const;

    // Reads one or more records of `unit` by `layout` into the items.
    // A field that cannot be converted, or the end of the file, ends the
    // run with a message naming the unit, record and text (RunEnd).
    void read(int unit, const char* layout, std::initializer_list<In> items = {});
    // Reads the next record of `unit` by a one-record layout as read()
    // does, but leaves the record to be read again by the next read: a
    // look at the first control record before any output is touched.
    // Returns false, with nothing read and nothing said, at the end of the
    // file; a fault ends the run as in read().
    bool read_ahead(int unit, const char* layout, std::initializer_list<In> items = {});
    // Writes one or more records of `unit` by `layout`. A write error ends
    // the run with a console message (RunEnd).
    void write(int unit, const char* layout, std::initializer_list<Out> items = {});

    // Reads one raw line of the console (end of file reads as an empty line).
    std::string read_console_line();
    // Writes a message line to the console as it stands (no layout).
    void console_message(std::string_view text);

    // Writes the records of every open output file out to its file: at the
    // end of every solution and data set (records collect in a buffer in
    // between). A write error ends the run with a console message (RunEnd).
    void flush_output();
    // The buffers of outputs opened from now on take their memory from
    // `memory` where it has room (see ZeroedMemory); with nullptr, every
    // buffer held in the block given before moves out of it, so that the
    // block may go.
    void use_buffer_memory(ZeroedMemory* memory);
    // Last-resort flush of every open output unit; errors are not told.
    void flush_all();

    // Called with every record written to the report (unit 6), the file
    // layer's messages included; an empty function stops the calls.
    void watch_report(std::function<void(std::string_view)> watch);

    // True once a file written by the run could not be completed (a write
    // or the final flush at its close failed): the run must not end with
    // the status of a good run, even when the loss shows only at the close.
    bool output_lost() const { return output_lost_; }

    // Numbers written by the run that were not finite (NaN or infinity;
    // their fields show asterisks, like a value too wide for its field).
    // None should ever be written: harnesses check this count.
    long nonfinite_numbers_written() const;

    // The printer (a unit opened on "LPT1") goes to the print spooler `lpr`
    // when one is on PATH, else to a file named LPT1 in the current
    // directory. Passing false (or setting the environment variable
    // HYDRAN_NO_SPOOLER before the Units are made) always uses the file.
    // A spooler that ends with a failure status is told on the console at
    // the close and counts as a lost output.
    void set_printer_spooler(bool use);

    struct UnitState;

private:
    UnitState& unit_state(int unit) const;
    int close_unit(UnitState& u);
    void buffer_output(UnitState& u);
    int flush_unit(UnitState& u);
    bool open_output_file(UnitState& u, int unit, const std::string& path, bool printer);
    bool is_file_of_other_unit(int unit, std::FILE* f);
    void tell_spooler_failure(int status);
    void end_console_line();
    [[noreturn]] void read_fault(int unit, ReadFault& fault);
    [[noreturn]] void input_fault(int unit, const std::string& message);
    void commit_output(UnitState& u);
    void abandon_output(UnitState& u);
    [[noreturn]] void write_fault(int unit, int error_number);

    std::unique_ptr<UnitState[]> units_;
    std::unique_ptr<RecordEngine> engine_;
    std::FILE* console_in_;
    std::FILE* console_out_;
    bool use_spooler_ = true;
    ZeroedMemory* buffer_memory_ = nullptr;
    bool output_lost_ = false;
    std::string open_failure_;
    std::function<void(std::string_view)> report_watch_;
};

// Pure conversion helpers, exposed for tests and for callers that need
// the engine's text without a unit.
// Formats one record (or several, separated by '\n') as written by layout.
std::string format_records(const char* layout, std::initializer_list<Out> items);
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
