// Pressure-driven demands through the library: the demand a junction is
// given is what it asks; what a solution reports is what its pressure
// delivers, the peer's answer (epanet-js), in a full run and in the steady
// solutions that follow a change of demand.
#include <gtest/gtest.h>

#include <string>

#include "hydran/hydran.h"

namespace {

using hydran::Network;

// A reservoir feeding J1 in full; J2 at the end of a long thin pipe served
// in part; J3 above J1 below the minimum pressure, served nothing; J4, a
// supply, which pressure does not drive.
const char* const PRESSURE_DRIVEN = R"([JUNCTIONS]
 J1 60 10
 J2 70 20
 J3 97 5
 J4 50 -4
[RESERVOIRS]
 R 100
[PIPES]
 P1 R J1 1000 300 100
 P2 J1 J2 2000 100 100
 P3 J1 J3 100 150 100
 P4 J1 J4 500 100 100
[OPTIONS]
 Units LPS
 Demand Model PDA
 Minimum Pressure 5
 Required Pressure 30
[END]
)";

constexpr double CMD_PER_LPS = 86.4;  // the import's flow unit

TEST(PressureDrivenDemands, AreDeliveredInRunsAndSteadySolutions) {
    Network net = Network::from_inp_text(PRESSURE_DRIVEN, "pda.inp");
    const int j2 = net.junction_index("J2");
    EXPECT_NEAR(net.junction_demand("J2"), 20 * CMD_PER_LPS, 0.01) << "the demand asked";
    const struct {
        const char* id;
        double demand;  // the peer's, LPS
    } peer[] = {{"J1", 10.0}, {"J2", 5.8134}, {"J3", 0.0}, {"J4", -4.0}};
    const hydran::Results run = net.run();
    for (const auto& p : peer)
        EXPECT_NEAR(run.junction_demand.at(0, std::size_t(net.junction_index(p.id))) / CMD_PER_LPS, p.demand, 0.02)
            << p.id;
    const hydran::SteadySolution& first = net.solve_steady();
    EXPECT_NEAR(first.junction_demand[std::size_t(j2)] / CMD_PER_LPS, 5.8134, 0.02);
    // Half the demand asked at J2: the peer delivers 5.1569 LPS of it at
    // 81.6483 m; a demand of nothing closes its line, and the demand asked
    // back opens it again.
    net.set_junction_demand("J2", 10 * CMD_PER_LPS);
    const hydran::SteadySolution& half = net.solve_steady();
    EXPECT_NEAR(half.junction_demand[std::size_t(j2)] / CMD_PER_LPS, 5.1569, 0.02);
    EXPECT_NEAR(half.junction_head[std::size_t(j2)], 81.6483, 0.02);
    net.set_junction_demand("J2", 0);
    EXPECT_EQ(net.solve_steady().junction_demand[std::size_t(j2)], 0.0);
    net.set_junction_demand("J2", 20 * CMD_PER_LPS);
    EXPECT_NEAR(net.solve_steady().junction_demand[std::size_t(j2)] / CMD_PER_LPS, 5.8134, 0.02);
    // J2 5 m lower has 5 m more pressure: the peer delivers 6.4130 L/s.
    net.set_junction_elevation("J2", 65);
    const hydran::SteadySolution& lower = net.solve_steady();
    EXPECT_NEAR(lower.junction_demand[std::size_t(j2)] / CMD_PER_LPS, 6.4130, 0.02);
    EXPECT_NEAR(lower.junction_head[std::size_t(j2)], 72.5704, 0.02);
    EXPECT_NEAR(net.run().junction_demand.at(0, std::size_t(j2)) / CMD_PER_LPS, 6.4130, 0.02);
}

}  // namespace
