// hydran-view on the LINEPLOT files of the 1000-pipe grid's 24-hour EPS
// (two tanks, about 25 solutions): reading the files, laying the network
// out, and the whole program with and without a map file of coordinates.
// The counter page_MB is the size of the page written.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/run.h"
#include "tests/support/grid_data_set.h"
#include "tests/support/quiet_run.h"
#include "tests/support/temp_folder.h"
#include "view/lineplot_files.h"
#include "view/network_map.h"
#include "view/view_program.h"

namespace {

namespace fs = std::filesystem;

// 22 rows of 23 columns make 506 junctions; the data set and the coordinates file both take their
// size from these two numbers, so they describe the same grid.
constexpr int ROWS = 22, COLS = 23;

// The run's files, made once in a scratch folder (GEOMETRY is written to
// the current folder, so the run is made there).
struct GridRun {
    hydran::testing::TempFolder folder{"hydran-view-bench"};
    fs::path dir = folder.path(), results, geometry, coords;
    GridRun() {
        if (!folder.made()) std::abort();
        results = dir / "grid.res";
        geometry = dir / "GEOMETRY";
        coords = dir / "grid.map.csv";
        std::ofstream(dir / "grid.dat") << hydran::testing::grid_data_set(ROWS, COLS, true);
        fs::path here = fs::current_path();
        fs::current_path(dir);
        hydran::testing::run_quietly("grid", -1);
        fs::current_path(here);
        write_coords();
    }

    // The places of the grid as hydran-convert would give them.
    void write_coords() const {
        std::ofstream out(coords);
        out << "kind,number,id,x,y\n";
        // Junctions are numbered row by row from 1: row 1, column 2 is 1 * 23 + 2 + 1 = 26, at x
        // 200, y -100. y falls as the row grows.
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c)
                out << "junction," << r * COLS + c + 1 << ",J" << r * COLS + c + 1 << "," << c * 100 << ","
                    << -r * 100 << "\n";
        out << "reservoir,1,R1,-100,0\ntank,2,T2," << COLS * 100 << "," << -(ROWS - 1) * 100
            << "\ntank,3,T3," << COLS * 100 << ",0\n";
    }
};

// Built on the first call and shared by the benchmarks. Each one calls this before its timed loop,
// so the cost of the run stays out of the figures; the folder goes when the program exits.
const GridRun& grid_run() {
    static GridRun run;
    return run;
}

void BM_ReadLineplotFiles(benchmark::State& state) {
    const GridRun& g = grid_run();
    size_t solutions = 0;
    for (auto _ : state) {
        // A fresh run for each iteration, so nothing read before is carried over.
        hydran::view::LineplotRun run;
        std::string error;
        if (!hydran::view::read_lineplot_files(g.results.string(), g.geometry.string(), run, &error))
            state.SkipWithError(error.c_str());
        solutions = run.data_sets.empty() ? 0 : run.data_sets[0].results.solutions.size();
    }
    state.counters["solutions"] = double(solutions);
}
BENCHMARK(BM_ReadLineplotFiles)->Unit(benchmark::kMillisecond);

void BM_LayOutNetwork(benchmark::State& state) {
    const GridRun& g = grid_run();
    hydran::view::LineplotRun run;
    std::string error;
    // Read once, outside the timed loop, so that only the layout is measured.
    if (!hydran::view::read_lineplot_files(g.results.string(), g.geometry.string(), run, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        hydran::view::NetworkMap map;
        if (!hydran::view::make_network_map(run.data_sets[0].geometry, nullptr, nullptr, map, &error))
            state.SkipWithError(error.c_str());
    }
    state.counters["pipes"] = double(run.data_sets[0].geometry.pipes.size());
}
BENCHMARK(BM_LayOutNetwork)->Unit(benchmark::kMillisecond);

void whole_view(benchmark::State& state, bool with_coords) {
    const GridRun& g = grid_run();
    hydran::view::ViewOptions options;
    options.results = g.results.string();
    options.geometry = g.geometry.string();
    options.output = (g.dir / "grid.html").string();
    if (with_coords) options.coords = g.coords.string();
    // The line that says what was written would come with every iteration.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    for (auto _ : state)
        if (hydran::view::run_view(options, quiet ? quiet : stderr) != 0) state.SkipWithError("hydran-view failed");
    if (quiet) std::fclose(quiet);
    state.counters["page_MB"] = double(fs::file_size(options.output)) / 1e6;
}
void BM_WholeView(benchmark::State& state) { whole_view(state, false); }
void BM_WholeViewWithCoords(benchmark::State& state) { whole_view(state, true); }
BENCHMARK(BM_WholeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeViewWithCoords)->Unit(benchmark::kMillisecond);

}  // namespace
