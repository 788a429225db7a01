// Random data sets of plausible numbers: every run ends through the input
// phases or one of the run-ending exits, nothing writes outside a table
// (run under the sanitizers to see that), and a data set whose input got
// through keeps the structural invariants of the network model.
#include <algorithm>
#include <gtest/gtest.h>

#include <random>

#include "input_fixture.h"
#include "invariants.h"

namespace hydran::testing {
namespace {

std::string random_line(std::mt19937& rng) {
    std::uniform_int_distribution<int> small(-2, 30), pick(0, 19), big(1990, 2010);
    std::string line;
    for (int f = 0; f < 16; ++f) {
        int k = pick(rng);
        int v = k == 0 ? big(rng) : k < 8 ? 0 : small(rng);
        std::string s = v == 0 && k < 4 ? "" : std::to_string(v);
        line += std::string(5 - s.size(), ' ') + s;
    }
    return line + "\n";
}

std::string random_data_set(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(0, 12), flag(-1, 1), bit(0, 1);
    auto s = [](int v) { return std::to_string(v); };
    std::string data = card({{1, s(bit(rng))}, {4, s(bit(rng) * 3)}, {5, s(count(rng) + 1)},
                             {5, s(count(rng))}, {5, s(count(rng) / 3)}, {5, "0"},
                             {5, s(flag(rng))}, {5, s(bit(rng))}, {5, "0"}, {10, ""},
                             {10, ""}, {10, bit(rng) ? "" : "1"}, {5, s(bit(rng))},
                             {5, s(bit(rng))}}) +
                       "RANDOM\n\n\n";
    for (int i = 0; i < 80; ++i) data += random_line(rng);
    return data;
}

TEST(InputRobustness, RandomDataSetsEndCleanly) {
    std::mt19937 rng(20261216);
    int completed = 0;
    for (int n = 0; n < 300; ++n) {
        auto run = run_input(random_data_set(rng));
        const Model& m = run->m();
        // Every count stays within the tables sized for it.
        EXPECT_LE(m.pipe_count, std::max(m.PipeTable.number.capacity(), 0));
        EXPECT_LE(m.pump_count, std::max(m.PumpTable.power.capacity(), 0));
        EXPECT_LE(m.fgn_count, std::max(m.FgnTable.pipe.capacity(), 0));
        if (run->ended) continue;
        // Counted once the pipe records are read.
        EXPECT_LE(m.junction_count, std::max(m.JunctionTable.number.capacity(), 0));
        ++completed;
        // Whatever errors the data had, the input leaves consistent maps
        // and junction rows for the data set (even when it is only read).
        SCOPED_TRACE("data set " + std::to_string(n));
        expect_model_invariants(m, PrvLines::AnyEnds);
    }
    // Enough of them get through the whole input for the invariants to
    // be seen on many (about a third with this seed).
    EXPECT_GE(completed, 50);
}

}  // namespace
}  // namespace hydran::testing
