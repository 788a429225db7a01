// The fuzz target's work limit: a run that asks for more trials than the
// limit allows ends on the error exit with a console line; without the
// limit the same run is granted every trial it asks for.
#include <cstdlib>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/run.h"
#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

// A network that never reaches its (negative) accuracy: 3000 trials in
// each of its three simulations.
const std::string NEVER_CONVERGES =
    std::string(HYDRAN_SOURCE_DIR) + "/tests/fuzz/regressions/negative_accuracy_many_trials.dat";

int run_with_limit(const ScratchFolder& dir, int64_t limit) {
    std::FILE* console = std::fopen((dir.path() + "/console.txt").c_str(), "w");
    int status = -1;
    {
        FileUnits io;  // flushes the console when it goes, so it goes first
        io.set_console(stdin, console);
        RunFiles files;
        files.input = NEVER_CONVERGES;
        files.report = dir.path() + "/rep.txt";
        files.trial_work_limit = limit;
        status = run_analysis(io, files);
    }
    std::fclose(console);
    return status;
}

TEST(TrialWorkLimit, EndsARunThatWouldGoOnTooLong) {
    ScratchFolder dir;
    EXPECT_EQ(run_with_limit(dir, 15 * 100), 1);
    const std::string console = dir.read("console.txt");
    EXPECT_NE(console.find(" *** THE TRIAL WORK LIMIT OF THIS RUN IS USED UP"), std::string::npos);
    EXPECT_NE(console.find("TRIAL NUMBER =100"), std::string::npos);
    EXPECT_EQ(console.find("TRIAL NUMBER =101"), std::string::npos);
    EXPECT_NE(dir.read("rep.txt").find(
                  " *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***"),
              std::string::npos);
}

TEST(TrialWorkLimit, WithoutALimitEveryTrialIsRun) {
    ScratchFolder dir;
    EXPECT_EQ(run_with_limit(dir, -1), 0);
    const std::string report = dir.read("rep.txt");
    std::size_t count = 0;
    for (std::size_t at = 0; (at = report.find("ACCURACY NOT ATTAINED", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 3u);
    // A trial count past three digits is printed in full.
    const std::string results = " THE RESULTS ARE OBTAINED AFTER";
    const std::size_t at = report.find(results);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::atoi(report.c_str() + at + results.size()), 1000);
    EXPECT_EQ(report.find(results + "***"), std::string::npos);
}

}  // namespace
}  // namespace hydran::testing
