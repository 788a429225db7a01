// The links as the import writes them: valves as pipes (a PRV's line a
// check valve, an open valve losing only its minor loss), check valves
// around pumps in series, and pipes merged with the pumps beside them,
// each checked on the report of the converted network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;
using hydran::testing::map_numbers;
using hydran::testing::report_row;
using hydran::testing::field;

// A PRV whose downstream side stands higher than its setting (a second
// reservoir feeds it) closes in the peer; the converted PRV line is a check
// valve and closes too, so every flow comes from the reservoirs into the
// demands.
TEST(Valves, PrvLineClosesAgainstReverseFlow) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 10\n B 90 20\n[RESERVOIRS]\n R 200\n S 250\n"
                       "[PIPES]\n 1 R A 1000 12 100\n 2 S B 1000 12 100\n[VALVES]\n 3 A B 8 PRV 30 0\n"
                       "[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::string cmd = "cd '" + s.dir.string() + "' && '" HYDRAN_EXE "' net.dat net.rpt 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string rpt = read_text(s.dir / "net.rpt");
    EXPECT_NE(rpt.find("THE CHECK VALVE IN LINE NUMBER   3 IS CLOSED"), std::string::npos) << rpt;
    EXPECT_NE(rpt.find("THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES =       30.00"), std::string::npos) << rpt;
}

// An open valve without a minor loss loses (almost) no head, as the peer's
// does: the grades at its ends agree to the report's last digit. Two such
// valves side by side still solve (a loop of lines without any loss would
// not), and each carries half the flow.
TEST(Valves, OpenValveLosesOnlyItsMinorLoss) {
    Scratch s;
    s.write("net.inp", fixture(" C 80 500\n", "", "[VALVES]\n V1 B C 6 TCV 0 0\n V2 B C 6 TCV 0 0\n"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
    auto row = [&](const char* heading, int n) { return report_row(rpt, heading, n); };
    const double b = field(row("GRADE LINE", number["B"]), 2), c = field(row("GRADE LINE", number["C"]), 2);
    EXPECT_GT(b, 0.0);
    EXPECT_NEAR(b, c, 0.011) << rpt;
    EXPECT_NEAR(field(row("FLOWRATE  HEAD LOSS", number["V1"]), 3), 250.0, 0.5) << rpt;
    EXPECT_NEAR(field(row("FLOWRATE  HEAD LOSS", number["V2"]), 3), 250.0, 0.5) << rpt;
}

// Two pumps in series, each with a check-valve bypass as wide as a main
// (a booster station's usual layout), switched on together by the level of
// the tank they fill. From the flows with the pumps off, the trials used to
// go round for good: the bypasses and pump lines undid each other's
// switches trial after trial, and every later solution ended at the trial
// limit. Once a valve has switched back and forth, the valves switch only
// on flows that have settled: every solution converges, and with both pumps
// lifting, both bypasses are closed.
TEST(CheckValves, PumpsInSeriesWithBypassesConverge) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n J1 60 0\n J2 60 0\n J3 60 0\n J4 60 0\n J5 120 5\n[RESERVOIRS]\n R 70\n"
            "[TANKS]\n T 120 5.05 0 10 15 0\n"
            "[PIPES]\n P1 R J1 10 300 120 0 Open\n BA J1 J2 1 999 150 0 CV\n P2 J2 J3 50 250 130 0 Open\n"
            " BB J3 J4 1 999 150 0 CV\n P3 J4 T 500 250 130 0 Open\n P4 T J5 300 200 130 0 Open\n"
            "[PUMPS]\n PA J1 J2 HEAD CA\n PB J3 J4 HEAD CB\n"
            "[CURVES]\n CA 0 129\n CA 30 110\n CA 40 91\n CB 0 38\n CB 10 37\n CB 60 27\n"
            "[STATUS]\n PA Closed\n PB Closed\n"
            "[CONTROLS]\n LINK PA OPEN IF NODE T BELOW 5\n LINK PA CLOSED IF NODE T ABOVE 8\n"
            " LINK PB OPEN IF NODE T BELOW 5\n LINK PB CLOSED IF NODE T ABOVE 8\n"
            "[TIMES]\n Duration 2\n Hydraulic Timestep 0:30\n"
            "[OPTIONS]\n Units LPS\n Trials 40\n Accuracy 0.001\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    EXPECT_EQ(rpt.find("ACCURACY NOT ATTAINED"), std::string::npos) << rpt;
    const std::string last = rpt.substr(rpt.rfind("TIME FROM INITIATION OF EPS"));
    // BA and BB are lines 3 and 5 (P1 is 2, after the tank's pipe).
    EXPECT_NE(last.find("THE CHECK VALVE IN LINE NUMBER   3 IS CLOSED"), std::string::npos) << last;
    EXPECT_NE(last.find("THE CHECK VALVE IN LINE NUMBER   5 IS CLOSED"), std::string::npos) << last;
    EXPECT_NE(last.find("\n     8      2     3"), std::string::npos) << "PA runs\n" << last;
    EXPECT_NE(last.find("\n     9      4     5"), std::string::npos) << "PB runs\n" << last;
}

// A pump merged into a pipe that points towards their shared junction runs
// the pipe against its INP direction: the map file says so in its sixth
// column; a pipe merged the other way does not.
// A check valve beside a path of next to no loss (pipes of 1 m at 999 mm,
// as Richmond's valve 1956 stands): closed at hour 0, when the flow runs
// backwards through it, it stays closed at hour 1, when the flow turns but
// the head across it stays within the peer's tolerance of 0.0005 ft. So
// the peer's solution (epanet-js) has it, every flow on the other path;
// opened on a head of thousandths of a millimetre it took 1537 of 4320.
TEST(CheckValves, StayClosedOnAHeadWithinThePeersTolerance) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n X 10 100 px\n Y 10 100 py\n M 10 0\n N 10 0\n[RESERVOIRS]\n R1 60\n R2 60\n"
            "[PIPES]\n P1 R1 X 800 300 100\n P2 R2 Y 800 300 100\n PA X Y 1 999 150\n PB1 X M 1 999 150\n"
            " PCV M N 1 999 150 0 CV\n PB2 N Y 1 999 150\n[PATTERNS]\n px 1 0\n py 0 1\n"
            "[TIMES]\n Duration 1\n Hydraulic Timestep 1\n Pattern Timestep 1\n[OPTIONS]\n Units LPS\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat --eps", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
    const size_t hour1 = rpt.find("TIME FROM INITIATION OF EPS =   1.0000 HOURS");
    ASSERT_NE(hour1, std::string::npos) << rpt;
    const std::string after = rpt.substr(hour1);
    EXPECT_NEAR(field(report_row(after, "FLOWRATE  HEAD LOSS", number["PA"]), 3), 4320.0, 1.0) << after;
    const std::string closed = "THE CHECK VALVE IN LINE NUMBER" + std::string(4 - std::to_string(number["PCV"]).size(), ' ') +
                               std::to_string(number["PCV"]) + " IS CLOSED";
    EXPECT_NE(after.find(closed), std::string::npos) << after;
}

TEST(MapFile, MergedPipeRunningAgainstItsLinkIsMarkedReversed) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 10\n M 100 0\n N 100 0\n B 90 20\n C 90 20\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n P1 R A 1000 12 100\n P2 B M 500 8 100\n P3 N C 500 8 100\n P4 B C 500 8 100\n"
                       "[PUMPS]\n U1 A M POWER 5\n U2 A N POWER 5\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::string map = read_text(s.dir / "net.map.csv");
    EXPECT_NE(map.find(",P2,,,1\n"), std::string::npos) << map;
    EXPECT_NE(map.find(",P3,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find(",U1,,,0\n"), std::string::npos) << map;
}

}  // namespace
