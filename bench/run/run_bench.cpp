// Whole runs, from the input data file to the report file: a steady
// solution of looped grids of about 100, 500 and 1000 pipes, and a 24-hour
// extended period simulation with two tanks on the largest grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/run.h"
#include "tests/support/grid_data_set.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "hydran-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        dir = templ;
    }
    ~Scratch() { fs::remove_all(dir); }
};

int count_solutions(const fs::path& report) {
    std::ifstream in(report);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("THE RESULTS ARE OBTAINED AFTER") != std::string::npos) ++count;
    return count;
}

void run_whole(benchmark::State& state, int rows, int cols, bool eps) {
    Scratch scratch;
    hydran::RunFiles files;
    files.input = (scratch.dir / "grid.dat").string();
    files.report = (scratch.dir / "grid.rpt").string();
    std::ofstream(files.input) << hydran::testing::grid_data_set(rows, cols, eps);
    std::FILE* console_in = std::fopen("/dev/null", "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        hydran::Units io;
        io.set_console(console_in, console_out);
        if (hydran::run_analysis(io, files) != 0) state.SkipWithError("the run did not complete");
    }
    std::fclose(console_in);
    std::fclose(console_out);
    int solutions = count_solutions(files.report);
    state.counters["solutions"] = solutions;
    state.counters["time_per_solution"] = benchmark::Counter(
        solutions, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
}

void BM_SteadyRun(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    run_whole(state, rows, rows + 1, false);
}
// About 100, 500 and 1000 pipes.
BENCHMARK(BM_SteadyRun)->Arg(7)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond);

void BM_DayOfTanks(benchmark::State& state) { run_whole(state, 22, 23, true); }
BENCHMARK(BM_DayOfTanks)->Unit(benchmark::kMillisecond);

}  // namespace
