// Repeated solutions in one process through the library: one demand
// changed, the network solved again and a pressure read, as a sweep does.
// Net3 (the example converted from EPANET's Net3 at time 0) and the
// 1000-pipe grid of the whole-run benchmark. The peer's toolkit driven the
// same way is bench/lib/peer_rate.mjs (bench/lib/compare.sh runs both).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "hydran/hydran.h"
#include "tests/support/grid_data_set.h"
#include "tests/support/read_text.h"

namespace {

hydran::Network net3() {
    return hydran::Network::from_card_text(
        hydran::testing::read_text(std::string(HYDRAN_SOURCE_DIR) + "/examples/net3.dat"), "net3.dat");
}

hydran::Network grid_1000() {
    return hydran::Network::from_card_text(hydran::testing::grid_data_set(22, 23, false), "grid_1000.dat");
}

// Each solution follows a change of one junction's demand (two values in
// turn, so that every solution starts from a network that changed).
void change_and_solve(benchmark::State& state, hydran::Network net, const std::string& junction) {
    const int j = net.junction_index(junction);
    const double demand = net.junction_demand(j);
    double sum = 0;
    long n = 0;
    for (auto _ : state) {
        net.set_junction_demand(j, (n++ & 1) ? demand : demand * 1.5 + 10.0);
        sum += net.solve_steady().junction_pressure[std::size_t(j)];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_Net3ChangeAndSolve(benchmark::State& state) { change_and_solve(state, net3(), "15"); }
BENCHMARK(BM_Net3ChangeAndSolve)->Unit(benchmark::kMicrosecond);

void BM_Grid1000ChangeAndSolve(benchmark::State& state) { change_and_solve(state, grid_1000(), "250"); }
BENCHMARK(BM_Grid1000ChangeAndSolve)->Unit(benchmark::kMicrosecond);

// For comparison: the same change followed by a whole run in memory (the
// card images read again, the topology found again, no report kept).
void BM_Net3ChangeAndRun(benchmark::State& state) {
    hydran::Network net = net3();
    const int j = net.junction_index("15");
    long n = 0;
    for (auto _ : state) {
        net.set_junction_demand(j, (n++ & 1) ? 100.0 : 200.0);
        benchmark::DoNotOptimize(net.run().junction_pressure.values.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Net3ChangeAndRun)->Unit(benchmark::kMicrosecond);

// A whole EPS in memory without its report after a change of one demand,
// as a sweep over scenarios of the EPS runs it: Net3 imported from its INP
// file as a 24-hour EPS (skipped when the shared networks are not beside
// the checkout), and the 1000-pipe grid with its two tanks over 24 hours.
void change_and_run_eps(benchmark::State& state, hydran::Network net, const std::string& junction) {
    const int j = net.junction_index(junction);
    const double demand = net.junction_demand(j);
    long n = 0;
    for (auto _ : state) {
        net.set_junction_demand(j, (n++ & 1) ? demand : demand * 1.5 + 10.0);
        benchmark::DoNotOptimize(net.run(hydran::RunOptions{.eps = true}).junction_pressure.values.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Net3EpsChangeAndRun(benchmark::State& state) {
    const std::string path = std::string(HYDRAN_SOURCE_DIR) + "/../shared/networks/Net3.inp";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not here").c_str());
        return;
    }
    change_and_run_eps(state, hydran::Network::from_inp_file(path, hydran::InpOptions{.eps = true}), "15");
}
BENCHMARK(BM_Net3EpsChangeAndRun)->Unit(benchmark::kMillisecond);

void BM_Grid1000EpsChangeAndRun(benchmark::State& state) {
    change_and_run_eps(
        state, hydran::Network::from_card_text(hydran::testing::grid_data_set(22, 23, true), "grid_1000_eps.dat"),
        "250");
}
BENCHMARK(BM_Grid1000EpsChangeAndRun)->Unit(benchmark::kMillisecond);

}  // namespace
