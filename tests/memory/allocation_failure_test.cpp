// Memory that runs out outside the tables of a data set: every allocation
// of a small run is made to fail in turn (this test program replaces the
// global operator new). Wherever it fails, a report that says the memory
// ran out claims no size it does not know: the tables' own message gives
// the size asked for, and a shortage elsewhere says the size is not known.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "records/file_units.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace {

// Allocations left before the one that fails; negative: none fails. Only
// that one fails: the memory is short for a moment, as when a large
// request does not fit where small ones still do.
long allocations_left = -1;

}  // namespace

// GCC takes the free() of a replacement operator delete for a mismatch
// with operator new once both are inlined; here they are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (allocations_left == 0) {
        allocations_left = -1;
        throw std::bad_alloc();
    }
    if (allocations_left > 0) --allocations_left;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace hydran {
namespace {

using hydran::testing::read_text;

// One reservoir feeding junction 1 through one pipe.
const char* const DATA =
    "0   1    1    1\nONE JUNCTION\n\n\n"
    "0   0    1    100.00     12.00  120.0000      .000      .000   100.000\n"
    "    10.000    50.000    1\n\n\n   -2.0000\n";

TEST(AllocationFailure, AShortageOutsideTheTablesClaimsNoSize) {
    const testing::TempFolder folder("hydran-alloc");
    ASSERT_TRUE(folder.made());
    const std::string dir = folder.path().string(), data = dir + "/one.dat", report = dir + "/one.rpt";
    std::ofstream(data) << DATA;
    const std::string unknown = " *** NOT ENOUGH MEMORY FOR THIS DATA SET - THE SIZE ASKED FOR IS NOT KNOWN ***";
    int unknown_size = 0, completed = 0;
    for (long fail_at = 0; fail_at < 20000 && completed == 0; ++fail_at) {
        std::remove(report.c_str());
        std::FILE* in = std::fopen("/dev/null", "r");
        std::FILE* out = std::fopen("/dev/null", "w");
        int status = -1;
        {
            FileUnits io;
            io.set_console(in, out);
            RunFiles files;
            files.input = data;
            files.report = report;
            allocations_left = fail_at;
            try {
                status = run_analysis(io, files);
            } catch (const std::bad_alloc&) {
                status = 1;  // as the program's main ends such a run
            }
            allocations_left = -1;
        }
        std::fclose(in);
        std::fclose(out);
        const std::string text = read_text(report);
        SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
        EXPECT_EQ(text.find(" 0 KB WERE ASKED FOR"), std::string::npos) << text;
        if (text.find(unknown) != std::string::npos) {
            ++unknown_size;
            EXPECT_EQ(status, 1);
        }
        if (status == 0) ++completed;
    }
    EXPECT_EQ(completed, 1) << "the run never completed";
    EXPECT_GT(unknown_size, 0) << "no allocation failed where the size is not known";
}

}  // namespace
}  // namespace hydran
