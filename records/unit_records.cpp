// Records of the file units: reading and writing them through the record
// engine, the flushes of the output buffers, and the file layer's faults,
// which end the run with a message on the console and in the report.
#include <cerrno>
#include <cstring>

#include "records/engine.h"
#include "records/file_unit.h"
#include "records/unit_streams.h"
#include "records/file_units.h"

namespace hydran {

namespace {

std::string not_open_for_reading(int unit) {
    return " *** UNIT " + std::to_string(unit) + " IS NOT OPEN FOR READING";
}

}  // namespace

void FileUnits::read(int unit, const char* layout, std::initializer_list<In> items) {
    FileUnit& u = unit_state(unit);
    bool console = unit == UNIT_CONSOLE;
    std::FILE* f = console ? console_in_ : u.file;
    if (!console && !u.reads_records()) input_fault(unit, not_open_for_reading(unit));
    if (console && console_out_) std::fflush(console_out_);  // the prompt must show first
    ReadFault fault;
    bool ok;
    {
        UnitSource source(f, u, console);
        ok = engine_->read(layout, items, source, fault);
        if (!ok) source.tell_control_character(fault);
    }
    if (ok) return;
    read_fault(unit, fault);
}

bool FileUnits::read_ahead(int unit, const char* layout, std::initializer_list<In> items) {
    FileUnit& u = unit_state(unit);
    if (unit == UNIT_CONSOLE || !u.reads_records()) input_fault(unit, not_open_for_reading(unit));
    ReadFault fault;
    bool ok;
    {
        UnitSource source(u.file, u, false);
        source.keep_first = true;
        ok = engine_->read(layout, items, source, fault);
        if (!ok) source.tell_control_character(fault);
        if (ok && source.kept) {
            u.input.kept_record = std::move(source.first_record);
            --source.records_read;  // it is read again, and counted then
        }
        if (!ok && !source.kept && fault.kind == ReadFault::EndOfRecords && !std::ferror(u.file))
            return false;
    }
    if (ok) return true;
    read_fault(unit, fault);
}

void FileUnits::read_fault(int unit, ReadFault& fault) {
    FileUnit& u = unit_state(unit);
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

void FileUnits::copy_to_report(const std::string& message) {
    FileUnit& report = units_[UNIT_REPORT];
    if (!report.takes_records()) return;
    UnitSink sink = sink_of(report, report.file);
    sink.put(message);
    if (report_watch_) report_watch_(message);
}

void FileUnits::input_fault(int unit, const std::string& message) {
    console_message(message);
    FileUnit& report = units_[UNIT_REPORT];
    if (unit != UNIT_REPORT && report.takes_records()) {
        copy_to_report(message);
        if (int err = report.flush(); err != 0) {
            output_lost_ = true;
            console_message(" *** CANNOT WRITE UNIT 6 (" + report.name + "): " + std::strerror(err));
            close_file(report);
        }
    }
    flush_all();
    throw RunEnd{RunEnd::FileFault};
}

void FileUnits::flush_output() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        FileUnit& u = units_[unit];
        if (!u.takes_records()) continue;
        if (int err = u.flush(); err != 0) write_fault(unit, err);
    }
}

void FileUnits::write(int unit, const char* layout, std::initializer_list<Out> items) {
    FileUnit& u = unit_state(unit);
    bool console = unit == UNIT_CONSOLE;
    if (record_selection_ && (console || unit == UNIT_REPORT) && !record_selection_(unit, layout)) return;
    std::FILE* f = console ? console_out_ : u.file;
    // Nothing is written to a unit that is not open (or not yet replaced).
    if (!f || (!console && !u.takes_records())) return;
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

long FileUnits::nonfinite_numbers_written() const { return engine_->nonfinite_written(); }

void FileUnits::write_fault(int unit, int error_number) {
    output_lost_ = true;
    FileUnit& u = units_[unit];
    std::string message = " *** CANNOT WRITE UNIT " + std::to_string(unit) + " (" + u.name +
                          "): " + std::strerror(error_number);
    if (unit == UNIT_CONSOLE) {
        std::clearerr(console_out_);
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        units_[UNIT_CONSOLE].pending_line = false;
        // Standard error may be the console that failed: the report then
        // is the one place left that says why the run ended.
        copy_to_report(message);
    } else {
        close_file(u);  // its error is the one being told
        console_message(message);
    }
    close_all();
    throw RunEnd{RunEnd::FileFault};
}

void FileUnits::put_report_records(std::string_view records) {
    FileUnit& u = units_[UNIT_REPORT];
    if (!u.takes_records()) return;
    UnitSink sink = sink_of(u, u.file);
    for (std::size_t at = 0; at < records.size();) {
        std::size_t end = records.find('\n', at);
        if (end == std::string_view::npos) end = records.size();
        const std::string_view record = records.substr(at, end - at);
        sink.put(record);
        if (report_watch_) report_watch_(record);
        at = end + 1;
    }
    if (u.buffer.attached()) {
        if (int err = u.buffer.error(); err != 0) write_fault(UNIT_REPORT, err);
        return;
    }
    if (std::fflush(u.file) != 0 || std::ferror(u.file)) write_fault(UNIT_REPORT, errno ? errno : EIO);
}

void FileUnits::select_records(std::function<bool(int, const char*)> keep) { record_selection_ = std::move(keep); }

void FileUnits::watch_report(std::function<void(std::string_view)> watch) {
    report_watch_ = std::move(watch);
}

void FileUnits::flush_all() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) {
        FileUnit& u = units_[unit];
        if (u.is_output()) {
            u.buffer.flush();
            std::fflush(u.file);
        }
    }
    if (console_out_) std::fflush(console_out_);
}

}  // namespace hydran
