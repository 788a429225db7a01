// The file units of a run: the table of units opened and closed by name
// (records/file_units.cpp), their records read and written through the record
// engine (records/unit_records.cpp), and the console (records/console.cpp).
// One unit's own lifecycle is records/file_unit.h.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "records/record.h"

namespace hydran {

class ZeroedMemory;  // memory/zeroed_memory.h
class RecordEngine;  // layout cache and conversion, records/engine.cpp
struct ReadFault;    // records/engine.h
struct FileUnit;     // records/file_unit.h

// The file units of a run. Unit 0 is the console (standard input and
// output); the others are opened by name. A unit opened on the name
// "LPT1" for writing is the printer.
class FileUnits {
public:
    FileUnits();
    // FileUnits for a run held in memory (a library's): no handler of fatal
    // signals is installed, no file may be opened by name (every open
    // fails), and the streams are those attached by the caller.
    struct InMemory {};
    explicit FileUnits(InMemory);
    ~FileUnits();
    FileUnits(const FileUnits&) = delete;
    FileUnits& operator=(const FileUnits&) = delete;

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
    // A stream the caller opened (text in memory) as an input unit, read
    // from where it stands; the unit closes it. `records_before`: the
    // records of the same input read before the stream's start (elsewhere),
    // so that the unit's records are numbered from the input's start.
    void attach_input(int unit, std::FILE* stream, const std::string& name, long records_before = 0);
    // Records of `unit` read so far (an input).
    long records_read(int unit) const;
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
    // Records already formatted (each line of `records`, every line ended
    // by '\n'), put into the report as write() puts its records and told to
    // the watch: the report of an input read in memory before the run.
    void put_report_records(std::string_view records);
    // Records that nobody reads (a run in memory that keeps neither its
    // report nor its console) are not made at all: with a selection set,
    // write() formats the records of the report and the console only when
    // `keep(unit, layout)` asks for them, and passes over the rest without
    // a word (the report's watch sees only the records kept). An empty
    // function writes every record again.
    void select_records(std::function<bool(int unit, const char* layout)> keep);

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
    // HYDRAN_NO_SPOOLER before the FileUnits are made) always uses the file.
    // A spooler that ends with a failure status is told on the console at
    // the close and counts as a lost output.
    void set_printer_spooler(bool use);

private:
    FileUnit& unit_state(int unit) const;
    // The start of opening `unit` on the file `name`: any file it had is
    // closed, and the name is trimmed into `path`. False, with the reason
    // in open_failure_, for the console or an empty name.
    bool start_opening(int unit, const std::string& name, std::string& path);
    bool is_file_of_other_unit(int unit, std::FILE* f);
    // True for an open that went well (`error_number` 0); else false, with
    // the system's reason in open_failure_.
    bool opened(int error_number);
    // Closes the file of a unit, telling a failure of the print spooler;
    // returns the errno of a failed final write, or 0.
    int close_file(FileUnit& u);
    void tell_spooler_failure(int status, int error_number);
    void end_console_line();
    // The file layer's message of a fault, copied into the report.
    void copy_to_report(const std::string& message);
    [[noreturn]] void read_fault(int unit, ReadFault& fault);
    [[noreturn]] void input_fault(int unit, const std::string& message);
    [[noreturn]] void write_fault(int unit, int error_number);

    std::unique_ptr<FileUnit[]> units_;
    std::unique_ptr<RecordEngine> engine_;
    std::FILE* console_in_;
    std::FILE* console_out_;
    bool use_spooler_ = true;
    bool files_allowed_ = true;
    ZeroedMemory* buffer_memory_ = nullptr;
    bool output_lost_ = false;
    std::string open_failure_;
    std::function<void(std::string_view)> report_watch_;
    std::function<bool(int, const char*)> record_selection_;
};

}  // namespace hydran
