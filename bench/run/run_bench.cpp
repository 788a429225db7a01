// Whole runs, from the input data file to the report file: a steady
// solution of looped grids of about 100, 500 and 1000 pipes, and a 24-hour
// extended period simulation with two tanks on the largest grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/run.h"

namespace {

namespace fs = std::filesystem;

// A grid of rows x cols junctions fed by one reservoir at its corner; with
// `eps`, two tanks at the other corners and a 24-hour simulation.
std::string grid_data_set(int rows, int cols, bool eps) {
    auto node = [cols](int r, int c) { return r * cols + c + 1; };
    std::ostringstream pipes;
    int pipe_count = 0;
    auto pipe = [&](int n1, int n2, float diameter, float grade) {
        char line[96];
        std::snprintf(line, sizeof line, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", n1, n2,
                      1000.0, diameter, 110.0, 0.0, 0.0, grade);
        pipes << line;
        ++pipe_count;
    };
    pipe(0, node(0, 0), 16.0f, 300.0f);
    if (eps) {
        pipe(0, node(rows - 1, cols - 1), 12.0f, 280.0f);
        pipe(0, node(0, cols - 1), 12.0f, 270.0f);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) pipe(node(r, c), node(r, c + 1), 8.0f, 0.0f);
            if (r + 1 < rows) pipe(node(r, c), node(r + 1, c), 6.0f, 0.0f);
        }
    std::ostringstream data;
    char control[96];
    std::snprintf(control, sizeof control, "%1d%4d%5d%5d%5d%5d%5d\n", eps ? 1 : 0, 1, pipe_count,
                  rows * cols, 0, 0, 1);
    data << control << "GENERATED GRID\n\n\n" << pipes.str();
    for (int n = 1; n <= rows * cols; ++n) {
        char junction[64];
        std::snprintf(junction, sizeof junction, "%10.3f%10.3f%5d\n", 10.0, 100.0, n);
        data << junction;
    }
    data << "\n\n";  // end of the junction records; the option record
    if (eps) {
        data << "   24.0000    1.0000    2\n";
        data << "    2    300.00    250.00     40.00       .00\n";
        data << "    3    300.00    250.00     40.00       .00\n";
    }
    data << "   -2.0000\n";
    return data.str();
}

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
    std::ofstream(files.input) << grid_data_set(rows, cols, eps);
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
