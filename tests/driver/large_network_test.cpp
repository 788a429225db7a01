// Large looped networks: the trials converge on grids near the pipe
// capacity, where a factorisation that keeps the pivots of an earlier
// trial loses all accuracy in single precision.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "program_runner.h"

namespace hydran::testing {
namespace {

// rows x cols junctions, one reservoir at the corner, 10 GPM at every junction.
std::string grid(int rows, int cols) {
    auto node = [cols](int r, int c) { return r * cols + c + 1; };
    std::ostringstream pipes;
    int count = 0;
    auto pipe = [&](int n1, int n2, double diameter, double grade) {
        char line[96];
        std::snprintf(line, sizeof line, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", n1, n2,
                      1000.0, diameter, 110.0, 0.0, 0.0, grade);
        pipes << line;
        ++count;
    };
    pipe(0, node(0, 0), 16.0, 300.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) pipe(node(r, c), node(r, c + 1), 8.0, 0.0);
            if (r + 1 < rows) pipe(node(r, c), node(r + 1, c), 6.0, 0.0);
        }
    char control[64];
    std::snprintf(control, sizeof control, "0%4d%5d%5d%5d%5d%5d\n", 1, count, rows * cols, 0, 0, 1);
    std::ostringstream data;
    data << control << "GRID\n\n\n" << pipes.str();
    for (int n = 1; n <= rows * cols; ++n) {
        char junction[64];
        std::snprintf(junction, sizeof junction, "%10.3f%10.3f%5d\n", 10.0, 100.0, n);
        data << junction;
    }
    data << "\n\n   -2.0000\n";
    return data.str();
}

TEST(LargeNetworks, SquareGridsConvergeWellWithinTheTrialLimit) {
    for (auto [rows, cols] : {std::pair{16, 17}, std::pair{22, 23}}) {
        ScratchFolder dir;
        dir.write("grid.dat", grid(rows, cols));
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
