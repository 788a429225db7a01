// The elements a network loaded from an INP file gives are the user's: the
// junctions and links of the INP file by their ids, never the junction and
// the pipe the import adds to hold a tank, and a reservoir's id stands for
// every pipe that joins it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;

// A small network written here: a reservoir feeding two pipes, a loop of
// three junctions, and a tank on the last one.
const char* const TWO_FEEDS_AND_A_TANK = R"([JUNCTIONS]
 J1  100  50
 J2  100  80
 J3  105  40
[RESERVOIRS]
 R   250
[TANKS]
 T   120  30  10  50  40  0
[PIPES]
 P1  R   J1  1000  12  100  0  Open
 P2  R   J2  1500  10  100  0  Open
 P3  J1  J2  800   8   100  0  Open
 P4  J2  J3  800   8   100  0  Open
 P5  J3  J1  900   8   100  0  Open
 P6  J3  T   500   10  100  0  Open
[TIMES]
 Duration  4:00
 Hydraulic Timestep  1:00
[OPTIONS]
 FileUnits  GPM
 Headloss  H-W
[END]
)";

std::vector<std::string> ids(int count, auto id_of) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(id_of(i));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(UserElements, OfAnImportAreTheInpFilesOwn) {
    for (bool eps : {false, true}) {
        const Network net = Network::from_inp_text(TWO_FEEDS_AND_A_TANK, "feeds.inp", hydran::InpOptions{.eps = eps});
        const std::string what = eps ? "EPS" : "steady";
        EXPECT_EQ(ids(net.junction_count(), [&](int i) { return net.junction_id(i); }),
                  (std::vector<std::string>{"J1", "J2", "J3"})) << what;
        EXPECT_EQ(ids(net.pipe_count(), [&](int i) { return net.pipe_id(i); }),
                  (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6"})) << what;
        EXPECT_EQ(net.tank_count(), eps ? 1 : 0) << what;
        const hydran::Results r = net.run(hydran::RunOptions{.eps = eps});
        EXPECT_EQ(r.junction_head.columns, 3u) << what;
        EXPECT_EQ(r.pipe_flow.columns, 6u) << what;
        // The tank's pipe carries what the tank takes in: the other pipes
        // at J3 balance it with J3's demand.
        const std::size_t p4 = std::size_t(net.pipe_index("P4")), p5 = std::size_t(net.pipe_index("P5")),
                          p6 = std::size_t(net.pipe_index("P6"));
        const std::size_t j3 = std::size_t(net.junction_index("J3"));
        EXPECT_NEAR(r.pipe_flow.at(0, p4) - r.pipe_flow.at(0, p5) - r.pipe_flow.at(0, p6),
                    r.junction_demand.at(0, j3), 0.05) << what;
    }
}

TEST(UserElements, AReservoirStandsForEveryPipeThatJoinsIt) {
    Network net = Network::from_inp_text(TWO_FEEDS_AND_A_TANK, "feeds.inp");
    net.set_fixed_grade("R", 260.0);
    EXPECT_EQ(net.fixed_grade(net.pipe_index("P1")), 260.0);
    EXPECT_EQ(net.fixed_grade(net.pipe_index("P2")), 260.0);
    // As the INP file with the reservoir's head changed.
    std::string changed = TWO_FEEDS_AND_A_TANK;
    changed.replace(changed.find(" R   250"), 8, " R   260");
    hydran::testing::expect_same_results(net.run(), Network::from_inp_text(changed, "feeds.inp").run(), "head 260");
}

// Reservoirs are elements of their own: an INP file's reservoirs (not its
// tanks, steady or EPS), a card set's fixed grade pipes that hold no tank.
TEST(UserElements, ReservoirsAreTheFixedGradesThatAreNoTanks) {
    for (bool eps : {false, true}) {
        Network net = Network::from_inp_text(TWO_FEEDS_AND_A_TANK, "feeds.inp", hydran::InpOptions{.eps = eps});
        ASSERT_EQ(net.reservoir_count(), 1) << eps;
        EXPECT_EQ(net.reservoir_id(0), "R");
        EXPECT_EQ(net.reservoir_grade("R"), 250.0);
        net.set_reservoir_grade(net.reservoir_index("R"), 262.5);
        EXPECT_EQ(net.fixed_grade(net.pipe_index("P1")), 262.5);
        EXPECT_EQ(net.fixed_grade(net.pipe_index("P2")), 262.5);
        std::string changed = TWO_FEEDS_AND_A_TANK;
        changed.replace(changed.find(" R   250"), 8, " R   262.5");
        hydran::testing::expect_same_results(
            net.run({.eps = eps}),
            Network::from_inp_text(changed, "feeds.inp", hydran::InpOptions{.eps = eps}).run({.eps = eps}),
            "head 262.5");
        EXPECT_THROW(net.reservoir_index("T"), hydran::Error);
        EXPECT_THROW(net.set_reservoir_grade("R", std::nan("")), hydran::Error);
        EXPECT_EQ(net.reservoir_grade("R"), 262.5);
    }
    // town_eps: pipe 9 from a fixed grade (a pump line) and pipe 110, its tank.
    const Network eps = Network::from_card_file(hydran::testing::example_path("town_eps.dat").string());
    ASSERT_EQ(eps.reservoir_count(), 1);
    EXPECT_EQ(eps.reservoir_id(0), "9");
    EXPECT_EQ(eps.reservoir_grade("9"), 800.0);
    const Network town = Network::from_card_file(hydran::testing::example_path("town.dat").string());
    ASSERT_EQ(town.reservoir_count(), 2);
    EXPECT_EQ(town.reservoir_id(1), "110");
    EXPECT_EQ(town.reservoir_grade(1), 970.0);
}

}  // namespace
