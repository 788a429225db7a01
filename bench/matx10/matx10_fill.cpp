// Fill-in survey: stored entries (matrix plus fill-in) of the loop-flow
// systems of the largest networks the program accepts (1000 pipes, 1000
// junctions, 7500 matrix entries), measured with a generous store.
#include <cstdio>
#include <random>
#include <vector>

#include "solver/matx10/matx10.h"
#include "tests/support/matx10_systems.h"

using namespace hydran;

namespace {

constexpr int MAX_EQUATIONS = 1000;
// Five times the 40000 entries the timing benchmark allows, so that the need of a case is measured
// instead of being cut off by the store.
constexpr int BIG_SPACE = 200000;

// Runs the cases and keeps the totals: cases counts the systems analysed, failed ones included,
// while worst takes successful ones only.
struct Survey {
    int worst = 0;
    int cases = 0;
    void measure(const char* name, const matx_test::Network& net, std::mt19937& rng) {
        // A network over the limits is left out without a line of output; one with too many matrix
        // entries is reported below but not counted.
        if (net.pipes.size() > 1000 || net.junctions > 1000) return;
        const matx_test::Sparse a = matx_test::loop_flow_system(net, rng);
        if (a.entries() > 7500) {
            std::printf("%-34s n=%4d entries=%5d  (beyond the 7500 entries of the equation rows)\n", name, a.n,
                        a.entries());
            return;
        }
        FactorStore store(BIG_SPACE);
        LineTable lines(MAX_EQUATIONS);
        matx_test::load(a, store, lines);
        float status = 0.0f, u = 0.25f;
        matx_analyse(store, lines, a.n, status, u);
        const int stored = matx_factor_entries(lines, a.n);
        std::printf("%-34s n=%4d entries=%5d stored=%6d fill=%6d %s\n", name, a.n, a.entries(), stored,
                    stored - a.entries(), status == MATX_SUCCESS ? "" : "FAILED");
        // After a failure the stored count does not describe a whole factor, so it must not raise
        // the maximum.
        if (status == MATX_SUCCESS && stored > worst) worst = stored;
        ++cases;
    }
};

}  // namespace

int main() {
    Survey s;
    char name[64];
    for (unsigned seed = 1; seed <= 2; ++seed) {
        // One generator serves all cases of a seed, so adding or reordering cases changes the
        // random networks and values of those after them.
        std::mt19937 rng(seed);
        for (int f : {1, 3, 8}) {
            for (auto [a, b] : std::vector<std::pair<int, int>>{{22, 22}, {20, 25}, {16, 31}, {12, 41}, {8, 60}, {4, 100}}) {
                std::snprintf(name, sizeof name, "grid %dx%d fgn %d cells", a, b, f);
                s.measure(name, matx_test::grid_network(a, b, f, true, rng), rng);
                std::snprintf(name, sizeof name, "grid %dx%d fgn %d bfs", a, b, f);
                s.measure(name, matx_test::grid_network(a, b, f, false, rng), rng);
            }
            for (auto [a, b] : std::vector<std::pair<int, int>>{{18, 18}, {12, 28}, {6, 60}}) {
                std::snprintf(name, sizeof name, "triangles %dx%d fgn %d cells", a, b, f);
                s.measure(name, matx_test::grid_network(a, b, f, true, rng, true), rng);
            }
            // Pipes stay at the limit of 1000, so fewer junctions mean more loops.
            for (int j : {350, 450, 550, 650, 750}) {
                std::snprintf(name, sizeof name, "planar J=%d fgn %d", j, f);
                s.measure(name, matx_test::planar_network(j, 1000, f, rng), rng);
            }
            for (int loops : {10, 50, 150}) {
                // The first argument is what the loops and f leave of 1000: with 50 loops and f =
                // 3 it is 947, which keeps the network just within the limit measure checks.
                std::snprintf(name, sizeof name, "branched loops=%d fgn %d", loops, f);
                s.measure(name, matx_test::branched_network(1000 - loops - f, loops, f, rng), rng);
            }
        }
    }
    std::printf("cases %d, largest store needed %d\n", s.cases, s.worst);
}
