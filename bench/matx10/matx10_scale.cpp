// How the sparse solver's cost grows with the network: the loop-flow
// systems of grids of about 1k to 20k pipes, each timed for one analysis,
// one refill + refactorisation and one solve (CPU time), with the stored
// entries.
//   matx10_scale [KIND [PIPES...]]
// KIND: full (a junction linked to both neighbours, a loop in every cell),
// sparse (rows linked down only every tenth column), bfs (full grid with
// a breadth-first cycle basis instead of the cells). Default: full and
// sparse at 1000 2500 5000 10000 20000 pipes.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "solver/matx10/matx10.h"
#include "tests/support/matx10_systems.h"

namespace {

using namespace hydran;

// CPU time of the process: the machine is shared, and wall time would
// count the other processes' turns.
struct Clock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }
};

matx_test::Network make(const std::string& kind, int pipes, std::mt19937& rng) {
    if (kind == "sparse") {
        // 30 x 30 has 988 pipes; the side grows with the square root.
        int side = 10;
        while ((side + 1) * side + (side / 10 + 1) * (side - 1) + 2 <= pipes) ++side;
        return matx_test::comb_grid(side, side, 10, rng);
    }
    int side = 2;
    while (2 * (side + 1) * side + 2 <= pipes) ++side;
    if (kind == "bfs") return matx_test::grid_network(side, side, 2, false, rng);
    return matx_test::comb_grid(side, side + 1, 1, rng);
}

double seconds_since(double start) { return Clock::now() - start; }

void measure(const std::string& kind, int pipes) {
    std::mt19937 rng(7u);
    const matx_test::Network net = make(kind, pipes, rng);
    const matx_test::Sparse a = matx_test::loop_flow_system(net, rng);
    int space = 40 * a.n + a.entries();
    for (;;) {
        FactorStore store(space);
        LineTable lines(a.n);
        matx_test::load(a, store, lines);
        float status = 0.0f, u = 0.25f;
        auto start = Clock::now();
        matx_analyse(store, lines, a.n, status, u);
        const double analyse = seconds_since(start);
        if (status != MATX_SUCCESS) {
            if (space > 400 * a.n) {
                std::printf("%-7s %6d pipes: analysis failed\n", kind.c_str(), a.n);
                return;
            }
            space *= 2;
            continue;
        }
        std::vector<float> w(static_cast<std::size_t>(a.n) + 1), x(w.size(), 1.0f);
        matx_test::SparseRows rows{&a};
        start = Clock::now();
        matx_refill(store, lines, a.n, w, make_row_provider(rows));
        matx_refactor(store, lines, a.n, status);
        const double refactor = seconds_since(start);
        int mode = 2;
        start = Clock::now();
        matx_solve(store, lines, a.n, w, x, mode);
        const double solve = seconds_since(start);
        std::printf("%-7s n=%6d entries=%7d stored=%8d  analyse %9.2f ms  refactor %8.2f ms  solve %7.2f ms\n",
                    kind.c_str(), a.n, a.entries(), matx_factor_entries(lines, a.n), analyse * 1e3,
                    refactor * 1e3, solve * 1e3);
        std::fflush(stdout);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> kinds = {"full", "sparse"};
    std::vector<int> sizes = {1000, 2500, 5000, 10000, 20000};
    if (argc >= 2) kinds = {argv[1]};
    if (argc >= 3) {
        sizes.clear();
        for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    }
    for (const auto& kind : kinds)
        for (int pipes : sizes) measure(kind, pipes);
}
