// Whole runs, from the input data file to the report file: a steady
// solution of looped grids of about 100, 500 and 1000 pipes, a 24-hour
// extended period simulation with two tanks on the largest grid, and the
// sparse and full grids of the comparison with the peer solver (steady and
// 24-hour EPS). Counters per solution: time, trials (systems solved),
// pattern analyses and refactorisations. Whole-process times beside the
// peer's and the write system calls of a run: bench/peer/compare.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/run.h"
#include "tests/support/grid_data_set.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that must be there.
struct Scratch {
    hydran::testing::TempFolder folder{"hydran-bench"};
    const fs::path& dir = folder.path();
    Scratch() {
        if (!folder.made()) std::abort();
    }
};

int count_solutions(const fs::path& report) {
    std::ifstream in(report);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("THE RESULTS ARE OBTAINED AFTER") != std::string::npos) ++count;
    return count;
}

void run_whole(benchmark::State& state, const std::string& data_set) {
    Scratch scratch;
    hydran::RunFiles files;
    files.input = (scratch.dir / "grid.dat").string();
    files.report = (scratch.dir / "grid.rpt").string();
    std::ofstream(files.input) << data_set;
    hydran::SolverTally tally;
    std::FILE* console_in = std::fopen("/dev/null", "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        hydran::FileUnits io;
        io.set_console(console_in, console_out);
        files.tally = &tally;
        if (hydran::run_analysis(io, files) != 0) state.SkipWithError("the run did not complete");
    }
    std::fclose(console_in);
    std::fclose(console_out);
    int solutions = count_solutions(files.report);
    state.counters["solutions"] = solutions;
    state.counters["time_per_solution"] = benchmark::Counter(
        solutions, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
    const double per = solutions > 0 ? 1.0 / solutions : 0.0;
    state.counters["trials_per_solution"] = double(tally.systems_solved) * per;
    state.counters["analyses_per_solution"] = double(tally.analyses) * per;
    state.counters["refactors_per_solution"] = double(tally.refactorisations) * per;
}

void BM_SteadyRun(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    run_whole(state, hydran::testing::grid_data_set(rows, rows + 1, false));
}
// About 100, 500 and 1000 pipes.
BENCHMARK(BM_SteadyRun)->Arg(7)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond);

void BM_DayOfTanks(benchmark::State& state) {
    run_whole(state, hydran::testing::grid_data_set(22, 23, true));
}
BENCHMARK(BM_DayOfTanks)->Unit(benchmark::kMillisecond);

// The grids of the peer comparison: 988 pipes with 87 loops, and 969
// pipes with 462 loops; argument 1 for the 24-hour EPS with three tanks.
void BM_SparseGrid(benchmark::State& state) {
    run_whole(state, hydran::testing::grid_data_set(hydran::testing::sparse_grid(state.range(0) != 0)));
}
BENCHMARK(BM_SparseGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FullGrid(benchmark::State& state) {
    run_whole(state, hydran::testing::grid_data_set(hydran::testing::full_grid(state.range(0) != 0)));
}
BENCHMARK(BM_FullGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
