// The EPS parts of the import: level controls as switches on a tank's own
// junction, links starting as their controls give, and reservoir head
// patterns as changes of the fixed grade, on the card set read back and on
// the report of its run.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "network/input_checks.h"
#include "network/model.h"
#include "network/tanks.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

using namespace hydran;

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// A level control on tank T (joined by one plain pipe) and a tank U
// without one. T keeps a junction of its own, joined by a pipe of zero
// length, and the switch watches that junction, whose grade is T's level;
// U's plain pipe carries its tank record. The EPS record asks for switch
// timing; the period is the hydraulic step, or --period.
TEST(Eps, LevelControlWatchesTheTanksOwnJunctionWithSwitchTiming) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", " P3 B T 100 8 100\n P4 C U 100 8 100\n P5 B C 500 8 100\n",
                               "[TANKS]\n T 100 10 0 20 30 0\n U 100 10 0 20 30 0\n"
                               "[CONTROLS]\n LINK P1 CLOSED IF NODE T ABOVE 15\n LINK P1 OPEN IF NODE T BELOW 12\n"
                               "[TIMES]\n Duration 4\n Hydraulic Timestep 0:30\n"));
    for (const char* period : {"", "--period 10 "}) {
        SCOPED_TRACE(period);
        std::string err;
        ASSERT_EQ(s.convert(std::string("--eps ") + period + "net.inp net.dat", &err), 0) << err;
        ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
        ASSERT_TRUE(d.ok);
        const Model& m = *d.m;
        EXPECT_EQ(m.switch_timing, 1);
        EXPECT_FLOAT_EQ(m.eps_period_input, *period ? 10.0f / 60.0f : 0.5f);
        ASSERT_EQ(m.tank_count, 2);
        ASSERT_EQ(m.switch_count, 1);
        const int watched = junction_index_of(m, m.SwitchTable.junction[1]);
        int own_pipes = 0;
        for (int k = 1; k <= 2; ++k) {
            const int p = tank_pipe(m, k);
            ASSERT_NE(p, 0);
            if (tank_junction(m, p) != watched) continue;
            ++own_pipes;
            EXPECT_EQ(m.PipeTable.length[p], 0.0f) << "a pipe without head loss";
            EXPECT_EQ(m.PipeTable.fixed_grade[p], 110.0f) << "T starts at its level";
            // The watched junction is the tank's alone: its other pipe is P3.
            EXPECT_EQ(m.JunctionTable.first_link[watched + 1] - m.JunctionTable.first_link[watched], 2);
        }
        EXPECT_EQ(own_pipes, 1);
        EXPECT_FLOAT_EQ(m.SwitchTable.value1[1], 115.0f);
        EXPECT_FLOAT_EQ(m.SwitchTable.value2[1], 112.0f);
        EXPECT_EQ(err.find("at the other end of its pipe"), std::string::npos) << err;
    }
}

// A tank that starts exactly at a control's level: the peer tests its
// level controls, the level itself included, before the first solution, so
// the controlled link starts in the state its control gives. P2 ([STATUS]
// closed, opened at or below T's 10 ft) starts open and its switch first
// waits for the closing level; P4 (closed at or above 10 ft of U) starts
// closed and waits for the opening level.
TEST(Eps, LinkStartsAsItsControlGivesAtTheTanksInitialLevel) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", " P3 B T 100 8 100\n P4 C U 100 8 100\n P5 B C 500 8 100\n",
                               "[TANKS]\n T 100 10 0 20 30 0\n U 100 10 0 20 30 0\n[STATUS]\n P2 Closed\n"
                               "[CONTROLS]\n LINK P2 OPEN IF NODE T BELOW 10\n LINK P2 CLOSED IF NODE T ABOVE 15\n"
                               " LINK P4 OPEN IF NODE U BELOW 5\n LINK P4 CLOSED IF NODE U ABOVE 10\n"
                               "[TIMES]\n Duration 4\n Hydraulic Timestep 0:30\n"));
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
    ASSERT_TRUE(d.ok);
    const Model& m = *d.m;
    ASSERT_EQ(m.switch_count, 2);
    for (int k = 1; k <= 2; ++k) {
        const int p = pipe_index_of(m, m.SwitchTable.pipe[k]);
        ASSERT_NE(p, 0);
        const bool opens_at_start = m.SwitchTable.value1[k] > 105.0f;  // P2's switch: 115 then 110
        SCOPED_TRACE(opens_at_start ? "P2" : "P4");
        EXPECT_EQ(m.PipeTable.closed[p], opens_at_start ? 0 : 1);
        EXPECT_FLOAT_EQ(m.SwitchTable.value1[k], opens_at_start ? 115.0f : 105.0f);
        EXPECT_FLOAT_EQ(m.SwitchTable.value2[k], 110.0f);
    }
    EXPECT_NE(err.find("link P2 starts OPEN: its control at line"), std::string::npos) << err;
    EXPECT_NE(err.find("link P4 starts CLOSED"), std::string::npos) << err;
}

// A reservoir head pattern: each pattern step that changes the head sets
// the reservoir pipe's fixed grade, and the run's grades follow it. The
// junction next to the reservoir loses the same head at every hour (the
// demands do not change), so its grade moves by the reservoir's change.
// The last hour, the end of the duration, starts the pattern again, as
// the peer's last solution does. At a single time the head is the
// pattern's at that time.
TEST(Eps, ReservoirHeadPatternSetsTheFixedGradeAtEachStep) {
    Scratch s;
    std::string inp = fixture("", "", "[PATTERNS]\n HP 1.0 1.05 1.05 0.95\n[TIMES]\n Duration 4\n");
    inp.replace(inp.find(" R 200\n"), 7, " R 200 HP\n");
    s.write("net.inp", inp);
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    EXPECT_EQ(err.find("head pattern"), std::string::npos) << err;
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(d.ok);
    EXPECT_FLOAT_EQ(d.m->PipeTable.fixed_grade[pipe_index_of(*d.m, 1)], 200.0f);
    EXPECT_EQ(d.m->pipe_change_count, 1);

    ASSERT_EQ(s.hydran("net.dat net.rpt", &err), 0) << err;
    std::istringstream report(read_text(s.dir / "net.rpt"));
    std::vector<std::string> changes;
    std::vector<double> grades;  // junction 1 (A) at each period
    std::regex junction_a(R"(^ +1 +10\.00 +(\S+) +100\.00 )");
    std::smatch m;
    for (std::string line; std::getline(report, line);) {
        if (line.find("FIXED GRADE IS CHANGED") != std::string::npos) changes.push_back(line);
        if (std::regex_search(line, m, junction_a)) grades.push_back(std::stod(m[1]));
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  210.0",
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  190.0",
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  200.0"}));
    ASSERT_GE(grades.size(), 5u);
    const double rise[] = {0, 10, 10, -10, 0};
    for (size_t h = 1; h < 5; ++h) EXPECT_NEAR(grades[h] - grades[0], rise[h], 0.011) << "hour " << h;

    ASSERT_EQ(s.convert("--time 3 net.inp at3.dat", &err), 0) << err;
    ReadSet at3 = read_data_set(s.dir / "at3.dat", s.dir / "read3.rpt");
    ASSERT_TRUE(at3.ok);
    EXPECT_FLOAT_EQ(at3.m->PipeTable.fixed_grade[pipe_index_of(*at3.m, 1)], 190.0f);
}

}  // namespace
