// The table of file units: opening units by name, the outputs of a run
// prepared together and then committed or abandoned, and closing them.
#include "records/file_units.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "records/engine.h"
#include "records/file_unit.h"
#include "records/last_words.h"
#include "records/printer.h"
#include "records/trim.h"

namespace hydran {

namespace {

// Streams whose descriptor cannot be examined, such as text in memory, count as different files.
bool same_file(std::FILE* a, std::FILE* b) {
    struct stat sa, sb;
    if (::fstat(::fileno(a), &sa) != 0 || ::fstat(::fileno(b), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A name typed at the console, without the blanks around it.
std::string trimmed_name(const std::string& name) { return std::string(trimmed(name, " ")); }

}  // namespace

FileUnits::FileUnits()
    : units_(new FileUnit[UNIT_LIMIT]), engine_(std::make_unique<RecordEngine>()),
      console_in_(stdin), console_out_(stdout) {
    units_[UNIT_CONSOLE].name = "console";
    units_[UNIT_CONSOLE].kind = UnitKind::Console;
    // Being set is enough; the variable's value is not looked at.
    if (std::getenv("HYDRAN_NO_SPOOLER")) use_spooler_ = false;
    install_last_words();
}

FileUnits::FileUnits(InMemory)
    : units_(new FileUnit[UNIT_LIMIT]), engine_(std::make_unique<RecordEngine>()),
      console_in_(nullptr), console_out_(nullptr), use_spooler_(false), files_allowed_(false) {
    units_[UNIT_CONSOLE].name = "console";
    units_[UNIT_CONSOLE].kind = UnitKind::Console;
}

FileUnits::~FileUnits() {
    close_all();
}

void FileUnits::set_printer_spooler(bool use) { use_spooler_ = use; }

// Every access by unit number that must not fail goes through here. A number outside the table
// ends the process, after the stdio streams are flushed, instead of touching memory beyond the
// array.
FileUnit& FileUnits::unit_state(int unit) const {
    if (unit < 0 || unit >= UNIT_LIMIT) {
        std::fprintf(stderr, "record engine: no unit %d\n", unit);
        std::fflush(nullptr);
        std::abort();
    }
    return units_[unit];
}

bool FileUnits::start_opening(int unit, const std::string& name, std::string& path) {
    open_failure_.clear();
    if (unit == UNIT_CONSOLE) return false;
    // The unit gives up its earlier file before the new name is checked, so a refused open still
    // leaves it closed.
    close(unit);
    path = trimmed_name(name);
    if (path.empty()) {
        open_failure_ = "NO NAME WAS GIVEN";
        return false;
    }
    if (!files_allowed_) {
        open_failure_ = "NO FILE IS OPENED IN A RUN IN MEMORY";
        return false;
    }
    return true;
}

bool FileUnits::opened(int error_number) {
    if (error_number == 0) return true;
    open_failure_ = std::strerror(error_number);
    return false;
}

bool FileUnits::open_input(int unit, const std::string& name) {
    FileUnit& u = unit_state(unit);
    std::string path;
    // The order matters: start_opening() fills `path`, and the file is opened only if that
    // succeeded.
    return start_opening(unit, name, path) && opened(u.open_input(path));
}

// Makes the same choice between spooler and spool file as FileUnit::prepare_output(); the two must
// stay in step, or a check of names would look at another file than the one written.
std::string FileUnits::output_file_of(const std::string& name) const {
    std::string path = trimmed_name(name);
    if (!is_printer_name(path)) return path;
    if (use_spooler_ && spooler_on_path()) return {};
    return PRINTER_NAME;  // the spool file under the fixed name
}

// Inputs and outputs still only prepared are compared too, since both hold a stream. On a match
// the reason is left in open_failure_.
bool FileUnits::is_file_of_other_unit(int unit, std::FILE* f) {
    for (int other = 1; other < UNIT_LIMIT; ++other) {
        const FileUnit& o = units_[other];
        if (other == unit || !o.file || !same_file(f, o.file)) continue;
        open_failure_ = "IT IS THE FILE OF UNIT " + std::to_string(other) + " (" + o.name + ")";
        return true;
    }
    return false;
}

bool FileUnits::prepare_output(int unit, const std::string& name) {
    FileUnit& u = unit_state(unit);
    std::string path;
    if (!start_opening(unit, name, path) || !opened(u.prepare_output(path, use_spooler_))) return false;
    // The comparison needs an open stream, and nothing has been truncated yet, so abandoning
    // leaves the other unit's file intact. A spooler has no stream before its commit and is passed
    // over.
    if (u.file && is_file_of_other_unit(unit, u.file)) {
        u.abandon();
        return false;
    }
    return true;
}

// The whole table can be walked because commit() does nothing on a unit that is not prepared.
void FileUnits::commit_outputs() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) units_[unit].commit(buffer_memory_);
}

void FileUnits::abandon_outputs() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) units_[unit].abandon();
}

bool FileUnits::open_output(int unit, const std::string& name) {
    if (!prepare_output(unit, name)) return false;
    units_[unit].commit(buffer_memory_);
    // The stream is missing here only when neither the spooler nor the spool file could be opened.
    // EIO stands in for a zero errno, which opened() would take for success.
    return units_[unit].file || opened(errno ? errno : EIO);
}

void FileUnits::attach_input(int unit, std::FILE* stream, const std::string& name, long records_before) {
    FileUnit& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) return;
    close(unit);
    u.attach_input(stream, name);
    // Set after attaching, which resets the count: with `records_before` 40, records_read() gives
    // 40 before the first read.
    u.input.records = records_before;
}

long FileUnits::records_read(int unit) const {
    // Unlike unit_state(), a number outside the table is answered with 0 and does not end the
    // process.
    if (unit < 0 || unit >= UNIT_LIMIT) return 0;
    return units_[unit].input.records;
}

void FileUnits::attach_output(int unit, std::FILE* stream, const std::string& name) {
    FileUnit& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) return;
    close(unit);
    u.attach(stream, name, buffer_memory_);
}

void FileUnits::use_buffer_memory(ZeroedMemory* memory) {
    // Buffers must leave the old block before the pointer to it is replaced; giving the same block
    // again moves nothing.
    if (buffer_memory_ && memory != buffer_memory_)
        for (int unit = 0; unit < UNIT_LIMIT; ++unit) units_[unit].buffer.leave(*buffer_memory_);
    buffer_memory_ = memory;
}

int FileUnits::close_file(FileUnit& u) {
    const FileUnit::Closing closing = u.close();
    if (closing.spooler_status != 0) tell_spooler_failure(closing.spooler_status, closing.spooler_error);
    return closing.write_error;
}

// A printout the spooler did not take is a lost output.
void FileUnits::tell_spooler_failure(int status, int error_number) {
    output_lost_ = true;
    std::string how;
    // The status is that of pclose(): if `lpr` exits with 1, the message reads "FAILED WITH EXIT
    // STATUS 1", while -1 means that pclose() itself failed and errno tells why.
    if (status == -1) how = std::string("(") + std::strerror(error_number) + ")";
    else if (WIFEXITED(status)) how = "WITH EXIT STATUS " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) how = "ON SIGNAL " + std::to_string(WTERMSIG(status));
    else how = "WITH STATUS " + std::to_string(status);
    console_message(" *** THE PRINT SPOOLER FAILED " + how + ": THE REPORT WAS NOT PRINTED");
}

void FileUnits::close(int unit) {
    FileUnit& u = unit_state(unit);
    if (unit == UNIT_CONSOLE) {
        end_console_line();
        return;
    }
    // An output never committed is dropped here with its file's contents untouched; the steps
    // below then find no stream and report nothing.
    u.abandon();
    // Taken before the close, which clears the stream and kind that is_output() looks at. The name
    // survives and is still there for the message.
    const bool was_output = u.is_output();
    const int error = close_file(u);
    // At the close there is nothing left to end; the loss is only told.
    if (was_output && error != 0) {
        output_lost_ = true;
        console_message(" *** CANNOT WRITE UNIT " + std::to_string(unit) + " (" + u.name +
                        "): " + std::strerror(error));
    }
}

// The console line is ended last, because closing the other units may still write messages to the
// console.
void FileUnits::close_all() {
    for (int unit = 1; unit < UNIT_LIMIT; ++unit) close(unit);
    end_console_line();
}

bool FileUnits::is_open(int unit) const {
    if (unit == UNIT_CONSOLE) return true;
    // A prepared spooler counts as not open until its commit starts it.
    return unit_state(unit).file != nullptr;
}

// The name stays after a close, until the unit is next opened or attached.
const std::string& FileUnits::name(int unit) const { return unit_state(unit).name; }

}  // namespace hydran
