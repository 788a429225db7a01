// A run that dies (a signal from outside, a crash, an abort, an uncaught
// exception) leaves a report that is an exact prefix of the full run's
// report and ends on a record boundary: the records written so far are
// not lost with the program's output buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "tests/support/program_runner.h"
#include "tests/support/grid_data_set.h"

namespace hydran::testing {
namespace {

const char* const PROGRESS = "EPS Simulation - Time =";
const char* const RESULTS_LINE = " THE RESULTS ARE OBTAINED AFTER";

// How the run is ended, from inside, when the console gets the progress
// line of a chosen solution.
enum class Ending { Terminate, Interrupt, HangUp, Segfault, BusError, FloatingPoint, Abort, Uncaught };

struct EndingCase {
    const char* name;
    Ending ending;
    int signal_seen;  // the signal the process dies of
};

struct ConsoleTrap {
    Ending ending;
    int progress_lines_left;
};

void end_the_run(Ending e) {
    switch (e) {
        case Ending::Terminate: ::raise(SIGTERM); break;
        case Ending::Interrupt: ::raise(SIGINT); break;
        case Ending::HangUp: ::raise(SIGHUP); break;
        case Ending::Segfault: ::raise(SIGSEGV); break;
        case Ending::BusError: ::raise(SIGBUS); break;
        case Ending::FloatingPoint: ::raise(SIGFPE); break;
        case Ending::Abort: std::abort();
        case Ending::Uncaught: std::terminate();
    }
}

ssize_t console_write(void* cookie, const char* text, size_t size) {
    auto* trap = static_cast<ConsoleTrap*>(cookie);
    std::string_view written(text, size);
    for (size_t at = written.find(PROGRESS); at != std::string_view::npos;
         at = written.find(PROGRESS, at + 1)) {
        if (--trap->progress_lines_left == 0) end_the_run(trap->ending);
    }
    return ssize_t(size);
}

// Runs the analysis in a child process whose console ends the run at the
// progress line of solution `solution`; returns the wait status.
int run_ended_at(const ScratchFolder& dir, Ending ending, int solution) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ConsoleTrap trap{ending, solution};
        cookie_io_functions_t functions{nullptr, console_write, nullptr, nullptr};
        std::FILE* console_out = ::fopencookie(&trap, "w", functions);
        std::FILE* console_in = std::fopen("/dev/null", "r");
        FileUnits io;
        io.set_console(console_in, console_out);
        RunFiles files;
        files.input = dir.path() + "/in.dat";
        files.report = dir.path() + "/cut.rpt";
        run_analysis(io, files);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The full report cut just before the results line of solution `n`
// (1-based) and the empty records that the same write puts before it, or
// the whole report when it has fewer solutions.
std::string report_before_solution(const std::string& full, int n) {
    size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = full.find(RESULTS_LINE, k == 0 ? 0 : at + 1);
        if (at == std::string::npos) return full;
    }
    while (at >= 2 && full[at - 1] == '\n' && full[at - 2] == '\n') --at;
    return full.substr(0, at);
}

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class RunEndedFromInside : public ::testing::TestWithParam<EndingCase> {};

// The run is ended while the console shows the progress line of the fifth
// solution of a 24-hour EPS: by then the tank report of the fourth
// solution has been written after the last flush of the files, so only
// the last words of the process can have put it into the report.
TEST_P(RunEndedFromInside, LeavesTheReportWrittenSoFar) {
    const EndingCase& c = GetParam();
    ScratchFolder dir;
    dir.write("in.dat", grid_data_set(7, 8, true));
    ASSERT_EQ(dir.run("", {"in.dat", "full.rpt"}).status, 0);
    const std::string full = dir.read("full.rpt");

    const int status = run_ended_at(dir, c.ending, 5);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_seen);
    const std::string cut = dir.read("cut.rpt");
    const std::string expected = report_before_solution(full, 5);
    ASSERT_LT(expected.size(), full.size());
    EXPECT_NE(expected.find("TANK STATUS REPORT", expected.rfind(RESULTS_LINE)),
              std::string::npos)
        << "the cut does not fall after a tank report";
    EXPECT_EQ(cut.size(), expected.size());
    EXPECT_TRUE(cut == expected) << "the report is not the full report's prefix";
}

INSTANTIATE_TEST_SUITE_P(
    LastWords, RunEndedFromInside,
    ::testing::Values(EndingCase{"SIGTERM", Ending::Terminate, SIGTERM},
                      EndingCase{"SIGINT", Ending::Interrupt, SIGINT},
                      EndingCase{"SIGHUP", Ending::HangUp, SIGHUP},
                      EndingCase{"SIGSEGV", Ending::Segfault, SIGSEGV},
                      EndingCase{"SIGBUS", Ending::BusError, SIGBUS},
                      EndingCase{"SIGFPE", Ending::FloatingPoint, SIGFPE},
                      EndingCase{"abort", Ending::Abort, SIGABRT},
                      EndingCase{"uncaught_exception", Ending::Uncaught, SIGABRT}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// The program itself killed from outside while it runs a 24-hour EPS of a
// grid of a thousand pipes: wherever the signal lands, the report is a
// prefix of the full one that ends with a whole record.
TEST(LastWords, ProgramKilledInMidRunLeavesAPrefixOfWholeRecords) {
    ScratchFolder dir;
    dir.write("in.dat", grid_data_set(sparse_grid(true)));
    ASSERT_EQ(dir.run("", {"in.dat", "full.rpt"}).status, 0);
    const std::string full = dir.read("full.rpt");

    for (int progress_lines : {3, 8, 15}) {
        SCOPED_TRACE("killed after progress line " + std::to_string(progress_lines));
        int err_pipe[2];
        ASSERT_EQ(::pipe(err_pipe), 0);
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(err_pipe[1], 2);
            ::close(err_pipe[0]);
            ::close(err_pipe[1]);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            ::execl(HYDRAN_EXE, HYDRAN_EXE, "in.dat", "cut.rpt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(err_pipe[1]);
        std::string console;
        char chunk[4096];
        int seen = 0;
        while (seen < progress_lines) {
            ssize_t n = ::read(err_pipe[0], chunk, sizeof chunk);
            if (n <= 0) break;
            console.append(chunk, size_t(n));
            seen = 0;
            for (size_t at = console.find(PROGRESS); at != std::string::npos;
                 at = console.find(PROGRESS, at + 1))
                ++seen;
        }
        ::kill(child, SIGTERM);
        // The console is read to its end before it is closed: a child that
        // wrote to a closed pipe would die of SIGPIPE, which a loaded
        // machine can deliver before the SIGTERM.
        while (::read(err_pipe[0], chunk, sizeof chunk) > 0) {
        }
        ::close(err_pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string cut = dir.read("cut.rpt");
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
            EXPECT_LT(cut.size(), full.size());
        }
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.back(), '\n') << "the report does not end with a whole record";
        EXPECT_TRUE(full.compare(0, cut.size(), cut) == 0)
            << "the report is not the full report's prefix";
    }
}

}  // namespace
}  // namespace hydran::testing
