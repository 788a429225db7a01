// Large looped networks: the trials converge on grids near the pipe
// capacity, where a factorisation that keeps the pivots of an earlier
// trial loses all accuracy in single precision.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/grid_data_set.h"

namespace hydran::testing {
namespace {

TEST(LargeNetworks, SquareGridsConvergeWellWithinTheTrialLimit) {
    for (auto [rows, cols] : {std::pair{16, 17}, std::pair{22, 23}}) {
        ScratchFolder dir;
        dir.write("grid.dat", grid_data_set(rows, cols));
        ProgramRun r = dir.run("", {"grid.dat", "grid.rpt"});
        ASSERT_EQ(r.status, 0) << rows;
        std::string report = dir.read("grid.rpt");
        EXPECT_EQ(report.find("MAXIMUM NUMBER OF TRIALS"), std::string::npos) << rows;
        std::size_t at = report.find(" THE RESULTS ARE OBTAINED AFTER");
        ASSERT_NE(at, std::string::npos) << rows;
        int trials = std::stoi(report.substr(at + 31, 3));
        EXPECT_LE(trials, 8) << rows;
    }
}

}  // namespace
}  // namespace hydran::testing
