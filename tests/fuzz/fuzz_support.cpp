#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/quiet_run.h"

namespace hydran::fuzz {
namespace {

std::string& scratch_folder() {
    static std::string path;
    return path;
}

void remove_scratch_folder() {
    std::error_code ec;
    std::filesystem::remove_all(scratch_folder(), ec);
}

}  // namespace

void enter_scratch_folder() {
    if (!scratch_folder().empty()) return;
    std::string templ = (std::filesystem::temp_directory_path() / "hydran-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) std::abort();
    scratch_folder() = templ;
    std::atexit(remove_scratch_folder);
}

void run_whole_program(std::string_view data_file) {
    enter_scratch_folder();
    // An EQUS file left behind would be read by a data set asking for it:
    // every finding must reproduce from its input alone.
    for (const char* name : {"EQUS", "GEOMETRY", "fuzz.geo", "fuzz.rpt", "fuzz.res"}) std::remove(name);
    std::FILE* f = std::fopen("fuzz.dat", "wb");
    if (!f) std::abort();
    if (!data_file.empty()) std::fwrite(data_file.data(), 1, data_file.size(), f);
    std::fclose(f);

    // Every input must end within the fuzzer's time limit; a data set may
    // ask for 99999 trials per solution, which the program grants. About a
    // second of trials of a small network under the sanitizers.
    const testing::QuietRun run = testing::run_quietly("fuzz", 200000);
    // A run ends with status 0 (completed) or 1 (a data error or a run that
    // had to stop); anything else, or a NaN or infinity written to the
    // report or the files, is a finding.
    if (run.status != 0 && run.status != 1) std::abort();
    if (run.nonfinite_numbers != 0) std::abort();
}

}  // namespace hydran::fuzz
