// The example data files and the kept fuzz inputs, run as the fuzz target
// runs them (LINEPLOT files requested, a bounded amount of trial work):
// every run ends with status 0 or 1, and no number written to the report
// or the files is a NaN or an infinity (a field of asterisks would hide
// it). The fuzz target checks the same on every input it makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/quiet_run.h"
#include "tests/support/temp_folder.h"

namespace hydran {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || p.filename() == ".keep") continue;
        if (extension.empty() || p.extension() == extension) found.push_back(p);
    }
    return found;
}

TEST(FiniteNumbers, ExamplesAndKeptFuzzInputsWriteNoNanOrInfinity) {
    const fs::path source(HYDRAN_SOURCE_DIR);
    std::vector<fs::path> inputs = inputs_of(source / "examples", ".dat");
    for (const char* folder : {"tests/fuzz/seeds", "tests/fuzz/regressions"})
        for (const fs::path& p : inputs_of(source / folder, "")) inputs.push_back(p);
    ASSERT_GE(inputs.size(), 6u);
    // In a folder of its own: the program writes GEOMETRY and EQUS into
    // the current folder.
    testing::InTempFolder scratch("hydran-finite");
    ASSERT_TRUE(scratch.made());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        for (const char* name : {"EQUS", "GEOMETRY", "run.dat", "run.rpt", "run.res"}) std::remove(name);
        fs::copy_file(input, "run.dat");
        const testing::QuietRun run = testing::run_quietly("run", 200000);
        EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status;
        EXPECT_EQ(run.nonfinite_numbers, 0);
    }
}

}  // namespace
}  // namespace hydran
