// Runs the built hydran program in a scratch folder with scripted console
// answers, and reads back what it printed and wrote.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace hydran::testing {

struct ProgramRun {
    int status = -1;   // exit status, or -1 when ended by a signal
    std::string out;   // standard output
    std::string err;   // standard error
};

class ScratchFolder {
public:
    ScratchFolder();
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Runs hydran here with `console` as standard input and `args` as its
    // arguments.
    ProgramRun run(const std::string& console, const std::vector<std::string>& args = {}) const;
    // Runs a shell script here, with the program's path in $HYDRAN, no
    // console input and no HYDRAN_NO_SPOOLER; what the script itself does
    // not redirect is read back as its output and error.
    ProgramRun shell(const std::string& script) const;

private:
    ProgramRun run_command(const std::string& command) const;

    TempFolder folder_;
    std::string path_;
};

// Joins lines with a new line after each.
std::string lines(const std::vector<std::string>& text);

// The text of a file of the source tree (RELATIVE to its top).
std::string source_text(const std::string& relative);

// The text of a bundled example file (examples/NAME).
std::string example(const std::string& name);

}  // namespace hydran::testing
