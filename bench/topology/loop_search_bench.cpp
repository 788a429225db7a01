// Time of the topology phase on grids of about a thousand pipes: the
// structural check plus the loop search (the open-path check separately,
// since the trials repeat it after every change of a closed state).
#include <benchmark/benchmark.h>

#include <memory>

#include "records/file_units.h"
#include "tests/support/topology_generators.h"
#include "topology/topology.h"

namespace hydran {
namespace {

std::unique_ptr<Model> grid_model(int rows, int cols) {
    return testing::build_model(testing::grid_network(rows, cols, {0, rows * cols - 1, cols / 2}, 42));
}

void BM_LoopSearch(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    auto prepared = grid_model(rows, cols);
    auto work = std::make_unique<Model>();
    FileUnits io;
    for (auto _ : state) {
        state.PauseTiming();
        *work = *prepared;
        state.ResumeTiming();
        bool ok = check_structure(*work, io) && build_equation_structure(*work, io);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["pipes"] = prepared->pipe_count;
    state.counters["loops"] = work->equation_count - work->junction_count - work->fgn_count + 1;
}
BENCHMARK(BM_LoopSearch)->Args({22, 23})->Args({10, 50})->Args({4, 125})->Unit(benchmark::kMillisecond);

void BM_OpenPathCheck(benchmark::State& state) {
    auto m = grid_model(22, 23);
    FileUnits io;
    for (auto _ : state) check_open_paths(*m, io);
    state.counters["pipes"] = m->pipe_count;
}
BENCHMARK(BM_OpenPathCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hydran
