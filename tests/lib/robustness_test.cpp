// Bad input never crashes the library: card sets with characters changed
// at random load, run and solve, or end with an Error that says why.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;

TEST(Robustness, DamagedCardSetsEndInResultsOrAnError) {
    const std::string characters = "0123456789 .-+E*\n";
    std::mt19937 random(20270105);
    int loaded = 0, refused = 0;
    for (const char* file : {"town.dat", "two_zone.dat", "si_dw.dat"}) {
        const std::string text = hydran::testing::example_text(file);
        for (int k = 0; k < 150; ++k) {
            std::string damaged = text;
            for (int n = 0; n < 3; ++n)
                damaged[random() % damaged.size()] = characters[random() % characters.size()];
            try {
                Network net = Network::from_card_text(damaged, file);
                ++loaded;
                net.run();
                if (net.junction_count() > 0) net.set_junction_demand(0, 10.0);
                net.solve_steady();
            } catch (const hydran::Error& e) {
                ++refused;
                EXPECT_NE(std::string(e.what()), "") << file << " case " << k;
            }
        }
    }
    // Both ways are taken often enough for the test to mean something.
    EXPECT_GT(loaded, 50);
    EXPECT_GT(refused, 50);
}

}  // namespace
