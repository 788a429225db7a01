// The card images the import writes: a small network worked out by hand
// column by column, the numbers given to the INP's junctions and to those
// the converter adds, and values and titles that read back through the
// program's own input as themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "network/model.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::read_text;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// The card images of a small network, column by column: numeric ids kept,
// other ids numbered after them, the reservoir a fixed grade end, the
// one-point pump curve as the peer's three points, a PRV grade from its
// downstream elevation plus 30 psi, [DEMANDS] replacing the junction demand,
// a closed pipe, a CV pipe, a TCV setting as minor loss, and a junction that
// no open link feeds left out with its pipe.
TEST(CardImages, SmallNetworkIsWrittenAsWorkedOutByHand) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n 5 100 0\n 7 110 50\n C 105 20\n D 60 10\n E 70 99\n"
            "[RESERVOIRS]\n R 200\n"
            "[PIPES]\n 1 5 7 1000 12 100 0 Open\n 2 7 C 800 8 100 0 CV\n 3 C 5 900 6 110 0.5 Closed\n"
            " 4 D E 400 4 100 0 Closed\n"
            "[PUMPS]\n PU R 5 HEAD K1\n"
            "[VALVES]\n V1 7 D 6 PRV 30 0\n V2 C D 4 TCV 7.5 0\n"
            "[CURVES]\n K1 600 120\n"
            "[DEMANDS]\n C 12\n C 3\n"
            "[COORDINATES]\n 5 1.5 2.5\n"
            "[OPTIONS]\n Units GPM\n Trials 40\n Accuracy 0.001\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    // Junctions 5 and 7 keep their ids; C and D get 1 and 2; E (fed by no
    // open link) is left out with pipe 4. Links: 1, 2, 3 kept; PU, V1, V2
    // get 4, 5, 6.
    std::istringstream lines(read_text(s.dir / "net.dat"));
    std::vector<std::string> r;
    for (std::string l; std::getline(lines, l);) r.push_back(l);
    ASSERT_GE(r.size(), 18u);
    EXPECT_EQ(r[0], "0   1    6    4    1    0    0    0   40   .001000  1.000000  .0000000    0    1");
    // PRV: upstream junction 7, line 5, grade 60 + 30 / 0.4333 = 129.236
    EXPECT_EQ(r[4], "    7    5   129.236");
    EXPECT_EQ(r[5], "0   5    7   1000.00     12.00  100.0000      .000      .000      .000         1");
    EXPECT_EQ(r[6], "1   7    1    800.00      8.00  100.0000      .000      .000      .000         2");
    EXPECT_EQ(r[7], "2   1    5    900.00      6.00  110.0000      .500      .000      .000         3");
    // The valves as pipes of the shortest length (the valve's minor loss,
    // almost no friction) as wide as the widest pipe at their ends (12 in at junction 7, 8 in at
    // C), the TCV's loss coefficient 7.5 scaled by (8/4)^4 to the same loss
    // at the same flow. The PRV's line is a check valve: the PRV closes
    // against reverse flow.
    EXPECT_EQ(r[8], "1   7    2       .01     12.00  140.0000      .000      .000      .000         5");
    EXPECT_EQ(r[9], "0   1    2       .01      8.00  140.0000   120.000      .000      .000         6");
    // Fixed grade pipes last. The pump: 10 ft, as wide as the widest pipe
    // at its ends, from the reservoir (grade 200) to junction 5; the
    // one-point curve (600, 120) as (0, 160), (600, 120), (1200, 0).
    EXPECT_EQ(r[10], "0   0    5     10.00     12.00  140.0000      .000    -1.000   200.000         4");
    EXPECT_EQ(r[11], "    160.00       .00    120.00    600.00       .00   1200.00");
    // Junctions in increasing number; C's demand 12 + 3 replaces its 20.
    EXPECT_EQ(r[12], "    15.000   105.000    1");
    EXPECT_EQ(r[13], "    10.000    60.000    2");
    EXPECT_EQ(r[14], "      .000   100.000    5");
    EXPECT_EQ(r[15], "    50.000   110.000    7");
    EXPECT_EQ(r[16], "");
    const std::string map = read_text(s.dir / "net.map.csv");
    EXPECT_NE(map.find("\njunction,5,5,1.5,2.5,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nreservoir,4,R,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\npump,4,PU,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nvalve,5,V1,,,0\n"), std::string::npos) << map;
    EXPECT_EQ(map.find(",E,"), std::string::npos) << map;
    EXPECT_NE(map.find("junctions that no open link joins to a reservoir or tank left out: E"), std::string::npos)
        << map;
    EXPECT_NE(err.find("6 pipes, 4 junctions, 2 fixed grade nodes, 1 pumps, 2 valves, 0 tanks"), std::string::npos)
        << err;
}

// The junctions of the INP file are numbered 1, 2, 3 ... in the order the
// links reach them, and the junctions the converter adds (here between two
// reservoirs, and to feed a PRV from a reservoir) after them, so that no
// number among the INP's own junctions goes to a junction the map does
// not list.
TEST(Numbering, AddedJunctionsComeAfterTheInpJunctions) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n J1 100 10\n J2 90 20\n J3 80 5\n[RESERVOIRS]\n R 200\n S 150\n"
                       "[PIPES]\n P1 R J1 1000 12 100\n P2 R S 500 8 100\n P3 J1 J2 800 8 100\n P4 J2 J3 800 8 100\n"
                       "[VALVES]\n V1 S J3 6 PRV 30 0\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    const std::string map = read_text(s.dir / "net.map.csv");
    for (const char* row : {"\njunction,1,J1,,,0\n", "\njunction,2,J2,,,0\n", "\njunction,3,J3,,,0\n"})
        EXPECT_NE(map.find(row), std::string::npos) << row << map;
    for (const char* note : {"# junction 4 added by the converter\n", "# junction 5 added by the converter\n"})
        EXPECT_NE(map.find(note), std::string::npos) << note << map;
    const ReadSet back = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.m->junction_count, 5);
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(back.m->JunctionTable.number[j], j);
}

// The card set says what the INP file says: a diameter that rounds to .00
// in the layout's decimals (which would read as "the previous pipe's"), a
// smooth Darcy-Weisbach pipe (roughness 0, the same), and a demand too wide
// for the layout's three decimals, each written to read back as itself.
TEST(CardImages, ValuesReadBackAsThemselves) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 -119923.2\n B 90 20\n C 80 5\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n 1 R A 1000 300 0.1\n 2 A B 800 0.0001 0\n 3 B C 800 200 0.05\n 4 A C 500 150 0\n"
                       "[OPTIONS]\n Units CMD\n Headloss D-W\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::istringstream lines(read_text(s.dir / "net.dat"));
    std::vector<std::string> r;
    for (std::string l; std::getline(lines, l);) r.push_back(l);
    ASSERT_GE(r.size(), 9u);
    EXPECT_EQ(r[4], "0   1    2    800.00     .0001   .000001      .000      .000      .000         2");
    EXPECT_EQ(r[6], "0   1    3    500.00    150.00   .000001      .000      .000      .000         4");
    EXPECT_EQ(r[8], "-119923.20   100.000    1");
    EXPECT_NE(err.find("pipe 2: roughness 0 (a smooth pipe) written as 1e-06"), std::string::npos) << err;
    // Read by the program as a run reads it: the values meant.
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
    ASSERT_TRUE(d.ok) << read_text(s.dir / "net.rpt");
    int p2 = d.m->PipeNumberMap[2];
    EXPECT_FLOAT_EQ(d.m->PipeTable.diameter[p2] * d.m->diameter_factor, 0.0001f);
    EXPECT_GT(d.m->PipeTable.roughness[p2], 0.0f);
    EXPECT_LT(d.m->PipeTable.roughness[p2], 1e-5f);
    EXPECT_FLOAT_EQ(-d.m->JunctionTable.base_demand[d.m->NodeNumberMap[1]] * d.m->flow_factor, -119923.2f);
}

// A title is text: an asterisk in it is the user's, not the writer's mark
// of a value too wide for its field, and the network converts and runs with
// its title as written.
TEST(CardImages, TitleMayHoldAnAsterisk) {
    const std::string title = "Global Water Full network - Peak Day (Avg * 1.9)";
    Scratch s;
    s.write("net.inp", "[TITLE]\n" + title + "\n[JUNCTIONS]\n A 100 10\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n P1 R A 1000 12 100 0 Open\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "net.dat").find("\n" + title + " "), std::string::npos);
    ASSERT_EQ(s.hydran("net.inp net.rpt", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "net.rpt").find(title), std::string::npos);
}

}  // namespace
