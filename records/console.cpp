// The console, unit 0: the program's standard input and output (tests and
// the batch mode replace them), its raw lines and its messages.
#include <cstdio>

#include "records/file_unit.h"
#include "records/file_units.h"

namespace hydran {

void FileUnits::set_console(std::FILE* in, std::FILE* out) {
    end_console_line();
    console_in_ = in;
    console_out_ = out;
}

// A record written with carriage control waits for its line end until
// the next one comes: before anything else is shown, it gets it.
void FileUnits::end_console_line() {
    FileUnit& c = units_[UNIT_CONSOLE];
    if (c.pending_line && console_out_) {
        std::fputc('\n', console_out_);
        std::fflush(console_out_);
    }
    c.pending_line = false;
}

std::string FileUnits::read_console_line() {
    if (console_out_) std::fflush(console_out_);
    FileUnit& c = units_[UNIT_CONSOLE];
    std::string_view line;
    if (!console_in_ || !c.input.read(console_in_, line)) return {};
    ++c.input.records;
    return std::string(line);
}

void FileUnits::console_message(std::string_view text) {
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

}  // namespace hydran
