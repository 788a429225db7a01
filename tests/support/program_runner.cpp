/*
 * Each run is put together as one shell command line that first changes into the scratch folder,
 * then starts the program or script with its input redirected. run and shell differ in the
 * environment and input they set up; both end in run_command, which adds the output redirections,
 * waits, and reads the captured files back through read. The captures are overwritten by the next
 * run, so a ProgramRun holds copies of their text.
 */
#include "tests/support/program_runner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/read_text.h"

namespace hydran::testing {

namespace fs = std::filesystem;

namespace {

// Single quotes keep the shell from expanding anything; an inner quote closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

// Reading folder_ here relies on its being declared before path_. An empty path_ would make write
// and read work in the current folder, hence the throw.
ScratchFolder::ScratchFolder() : path_(folder_.path().string()) {
    if (!folder_.made()) throw std::runtime_error("no scratch folder could be made");
}

void ScratchFolder::write(const std::string& name, const std::string& text) const {
    std::ofstream out(fs::path(path_) / name, std::ios::binary);
    out << text;
}

std::string ScratchFolder::read(const std::string& name) const {
    return read_text(fs::path(path_) / name);
}

bool ScratchFolder::exists(const std::string& name) const {
    return fs::exists(fs::path(path_) / name);
}

// Runs `command` with its output and error into files here, and reads
// them back with its exit status.
ProgramRun ScratchFolder::run_command(const std::string& command) const {
    // The redirections bind to the last command of the && chain, so these relative names are
    // opened after the cd.
    const std::string cmd = command + " > .console-out 2> .console-err";
    int raw = std::system(cmd.c_str());
    ProgramRun r;
    // An exit status exists only after a normal exit; otherwise status keeps its -1.
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.out = read(".console-out");
    r.err = read(".console-err");
    return r;
}

ProgramRun ScratchFolder::run(const std::string& console,
                              const std::vector<std::string>& args) const {
    write(".console-in", console);
    std::string cmd = "cd " + quoted(path_) + " && HYDRAN_NO_SPOOLER=1 " + quoted(HYDRAN_EXE);
    for (const auto& a : args) {
        cmd += ' ';  // appended apart: " " + text makes GCC 12 Release warn falsely
        cmd += quoted(a);
    }
    cmd += " < .console-in";
    return run_command(cmd);
}

ProgramRun ScratchFolder::shell(const std::string& script) const {
    write(".script", script);
    // The variable is removed explicitly because the script would otherwise inherit it from the
    // test's own environment.
    std::string cmd = "cd " + quoted(path_) + " && env -u HYDRAN_NO_SPOOLER HYDRAN=" +
                      quoted(HYDRAN_EXE) +
                      " sh .script < /dev/null";
    return run_command(cmd);
}

std::string lines(const std::vector<std::string>& text) {
    std::string s;
    for (const auto& l : text) s += l + "\n";
    return s;
}

std::string source_text(const std::string& relative) {
    return read_text(fs::path(HYDRAN_SOURCE_DIR) / relative);
}

std::string example(const std::string& name) { return source_text("examples/" + name); }

}  // namespace hydran::testing
