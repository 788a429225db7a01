// Timing of the sparse solver on the loop-flow systems of generated
// networks: analysis, refill + refactorisation, substitution. Counters give
// the matrix entries and the fill-in of the analysis.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "solver/matx10/matx10.h"
#include "tests/support/matx10_systems.h"

namespace {

using namespace hydran;
using matx_test::Network;
using matx_test::Sparse;

constexpr int MAX_EQUATIONS = 1000;
constexpr int SPACE = 40 * MAX_EQUATIONS;  // the program's store (MATRIX_SPACE)

// Networks of about `pipes` pipes: 0 grid (cell loops), 1 grid (BFS cycle
// basis), 2 random planar, 3 long branched.
Network make_network(int kind, int pipes) {
    // The seed depends on size and kind, so one pair of arguments gives the same network in each
    // benchmark below and their times can be set side by side.
    std::mt19937 rng(1234u + static_cast<unsigned>(pipes) * 7u + static_cast<unsigned>(kind));
    // Ends at the largest side whose 2 * side * (side - 1) + 3 pipes still fit: for 100 pipes that
    // is 7, as 87 fit and the 115 of side 8 do not.
    int side = 2;
    while (2 * (side + 1) * side + 3 <= pipes) ++side;
    switch (kind) {
    case 0: return matx_test::grid_network(side, side, 3, true, rng);
    case 1: return matx_test::grid_network(side, side, 3, false, rng);
    case 2: return matx_test::planar_network(pipes * 3 / 5, pipes, 3, rng);
    // The three counts add up to the pipes asked for: 100 gives 95 + 3 + 2.
    default: return matx_test::branched_network(pipes * 19 / 20, pipes / 20 - 2, 2, rng);
    }
}

// One system with its working storage. Equations are numbered from 1, hence the extra element in w
// and x.
struct Fixture {
    Sparse a;
    FactorStore store{SPACE};
    LineTable lines{MAX_EQUATIONS};
    std::vector<float> w = std::vector<float>(MAX_EQUATIONS + 1);
    std::vector<float> x = std::vector<float>(MAX_EQUATIONS + 1);
    explicit Fixture(int kind, int pipes) {
        std::mt19937 rng(99u);
        a = matx_test::loop_flow_system(make_network(kind, pipes), rng);
    }
    // Loads the matrix afresh on each call, because the analysis works in the same store and line
    // table; the load is therefore part of the time BM_Analyse reports.
    float analyse() {
        float status = 0.0f, u = 0.25f;
        matx_test::load(a, store, lines);
        matx_analyse(store, lines, a.n, status, u);
        return status;
    }
};

// Call it after an analysis, since the stored count is taken from the line table; a fill_in of -1
// means there was no factor to count.
void set_counters(benchmark::State& state, Fixture& f) {
    state.counters["n"] = f.a.n;
    state.counters["entries"] = f.a.entries();
    const int stored = matx_factor_entries(f.lines, f.a.n);
    state.counters["stored"] = stored;
    state.counters["fill_in"] = stored > 0 ? stored - f.a.entries() : -1;
}

void BM_Analyse(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    float status = 0.0f;
    for (auto _ : state) benchmark::DoNotOptimize(status = f.analyse());
    if (status != MATX_SUCCESS) state.SkipWithError("analysis failed");
    set_counters(state, f);
}

void BM_RefillRefactor(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Analysed once, outside the timed loop, which then reuses the pattern and renews only the
    // values.
    f.analyse();
    matx_test::SparseRows rows{&f.a};
    const MatxRowProvider provider = make_row_provider(rows);
    float status = 0.0f;
    for (auto _ : state) {
        // The refill has to come first at each turn: the refactorisation works in the store
        // itself, so without it the next turn would start from factors instead of matrix values.
        matx_refill(f.store, f.lines, f.a.n, f.w, provider);
        matx_refactor(f.store, f.lines, f.a.n, status);
        benchmark::DoNotOptimize(status);
    }
    set_counters(state, f);
}

// One trial on an unchanged pattern: refill, refactor and solve.
void BM_Trial(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    f.analyse();
    matx_test::SparseRows rows{&f.a};
    const MatxRowProvider provider = make_row_provider(rows);
    float status = 0.0f;
    int mode = 2;
    for (auto _ : state) {
        matx_refill(f.store, f.lines, f.a.n, f.w, provider);
        matx_refactor(f.store, f.lines, f.a.n, status);
        // x takes the right-hand side in and brings the solution out, so it is set to ones again
        // before each solve; this small loop is timed too.
        for (int i = 1; i <= f.a.n; ++i) f.x[static_cast<std::size_t>(i)] = 1.0f;
        matx_solve(f.store, f.lines, f.a.n, f.w, f.x, mode);
        benchmark::DoNotOptimize(f.x.data());
    }
    if (status != MATX_SUCCESS) state.SkipWithError("refactorisation failed");
    set_counters(state, f);
}

void BM_Solve(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    f.analyse();
    int mode = 2;
    for (auto _ : state) {
        for (int i = 1; i <= f.a.n; ++i) f.x[static_cast<std::size_t>(i)] = 1.0f;
        matx_solve(f.store, f.lines, f.a.n, f.w, f.x, mode);
        benchmark::DoNotOptimize(f.x.data());
    }
    set_counters(state, f);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "pipes"});
    // Eleven cases for each benchmark, four kinds by three sizes less one; the order of the
    // arguments is that of range(0) and range(1).
    for (int kind = 0; kind < 4; ++kind)
        for (int pipes : {100, 500, 1000})
            if (kind != 1 || pipes < 1000) b->Args({kind, pipes});  // kind 1 at 1000 pipes exceeds 7500 entries
}

BENCHMARK(BM_Analyse)->Apply(sizes);
BENCHMARK(BM_RefillRefactor)->Apply(sizes);
BENCHMARK(BM_Trial)->Apply(sizes);
BENCHMARK(BM_Solve)->Apply(sizes);

}  // namespace
