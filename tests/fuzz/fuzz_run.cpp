// Fuzz target: the whole program on an arbitrary input data file, with the
// LINEPLOT files requested, in a scratch folder of its own. Any crash,
// sanitizer finding or hang is a fault of the program.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/run.h"

namespace {

void enter_scratch_folder() {
    static bool entered = false;
    if (entered) return;
    std::string templ = (std::filesystem::temp_directory_path() / "hydran-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) std::abort();
    entered = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_scratch_folder();
    std::FILE* f = std::fopen("fuzz.dat", "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::FILE* console_in = std::fopen("/dev/null", "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    {
        hydran::Units io;
        io.set_console(console_in, console_out);
        hydran::RunFiles files;
        files.input = "fuzz.dat";
        files.report = "fuzz.rpt";
        files.lineplot = true;
        files.results = "fuzz.res";
        hydran::run_analysis(io, files);
    }
    std::fclose(console_in);
    std::fclose(console_out);
    return 0;
}
