// Through the library a network is bounded by memory, not by the card
// format: an INP network of more than 99,999 pipes and junctions loads and
// solves, and every junction balances in its solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hydran/hydran.h"

namespace {

// A chain of `n` junctions J1..Jn between two reservoirs, pipes P0 (R1 to
// J1) to Pn (Jn to R2); junction k takes demand 0.01 + k % 7 / 1000.
std::string chain_inp(int n) {
    std::string inp = "[TITLE]\nCHAIN\n[JUNCTIONS]\n";
    for (int k = 1; k <= n; ++k) inp += " J" + std::to_string(k) + " 100 " + std::to_string(0.01 + k % 7 / 1000.0) + "\n";
    inp += "[RESERVOIRS]\n R1 300\n R2 290\n[PIPES]\n P0 R1 J1 10 24 110\n";
    for (int k = 1; k < n; ++k)
        inp += " P" + std::to_string(k) + " J" + std::to_string(k) + " J" + std::to_string(k + 1) + " 10 24 110\n";
    inp += " P" + std::to_string(n) + " J" + std::to_string(n) + " R2 10 24 110\n[OPTIONS]\n Units GPM\n[END]\n";
    return inp;
}

TEST(LargeNetwork, MoreThan99999PipesFromInpSolveAndBalance) {
    constexpr int N = 100000;
    hydran::Network net = hydran::Network::from_inp_text(chain_inp(N), "chain.inp");
    ASSERT_EQ(net.junction_count(), N);
    ASSERT_EQ(net.pipe_count(), N + 1);
    const hydran::SteadySolution& s = net.solve_steady();
    ASSERT_TRUE(s.converged);
    // Junction k: in through P(k-1), out through Pk; the flows are signed
    // from each pipe's first node to its second, as the INP lists them.
    std::vector<int> pipe(N + 1);
    for (int k = 0; k <= N; ++k) pipe[std::size_t(k)] = net.pipe_index("P" + std::to_string(k));
    int unbalanced = 0;
    for (int k = 1; k <= N; ++k) {
        const int j = net.junction_index("J" + std::to_string(k));
        const double in = s.pipe_flow[std::size_t(pipe[std::size_t(k - 1)])];
        const double out = s.pipe_flow[std::size_t(pipe[std::size_t(k)])];
        const double demand = s.junction_demand[std::size_t(j)];
        EXPECT_NEAR(demand, 0.01 + k % 7 / 1000.0, 1e-6) << "J" << k;
        if (std::fabs(in - out - demand) > 1e-3 * (std::fabs(in) + 1) && ++unbalanced <= 5)
            ADD_FAILURE() << "J" << k << ": in " << in << ", out " << out << ", demand " << demand;
    }
    EXPECT_EQ(unbalanced, 0);
}

}  // namespace
