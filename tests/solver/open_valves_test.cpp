// PRVs and PSVs of networks from INP files that stand fully open, as the
// peer's do, run by the program on the INP file itself: the flows and
// grades of the report against the answer worked out here from the INP
// format's Hazen-Williams law alone, in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace {

using hydran::testing::ScratchFolder;
using hydran::testing::lines;
using hydran::testing::source_text;

// The INP format's Hazen-Williams law in ft and cfs: K of 1000 ft of 12
// in at C 100; the peer's flow factor of GPM and its feet of head per psi.
const double K_PIPE = 4.727 * 1000 / std::pow(100.0, 1.852);
constexpr double GPM = 448.831, FT_PER_PSI = 1 / 0.4333;

double flow_gpm(double head) { return std::pow(head / K_PIPE, 1 / 1.852) * GPM; }
double loss_ft(double gpm) { return K_PIPE * std::pow(gpm / GPM, 1.852); }

// The pipe and junction tables of each solution of a report, in order:
// flows (GPM) by pipe number, grades (ft) by junction number.
struct Solution {
    std::map<int, double> flow, grade;
};

std::vector<Solution> solutions_of(const std::string& report) {
    std::vector<Solution> all;
    std::istringstream in(report);
    enum { None, Pipes, Junctions } table = None;
    for (std::string line; std::getline(in, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos) {
            all.emplace_back();
            table = Pipes;
        } else if (line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos) {
            table = Junctions;
        } else if (line.find_first_not_of(' ') == std::string::npos || line.rfind("  THE ", 0) == 0) {
            table = None;
        } else if (line.find("CLOSED") != std::string::npos) {
            // " LINE   10 IS CLOSED", or a check valve's note: no flow.
            const std::string before = line.substr(0, line.find(" IS CLOSED"));
            if (table == Pipes) all.back().flow[std::stoi(before.substr(before.find_last_not_of("0123456789") + 1))] = 0;
        } else if (table == Pipes) {
            all.back().flow[std::stoi(line.substr(2, 4))] = std::stod(line.substr(20, 11));
        } else if (table == Junctions) {
            all.back().grade[std::stoi(line.substr(5, 5))] = std::stod(line.substr(28, 12));
        }
    }
    return all;
}

// Runs the INP file, at time 0 or (`eps`) as an extended period.
std::vector<Solution> run_inp(const std::string& inp, std::string& report, bool eps = false) {
    ScratchFolder dir;
    dir.write("net.inp", inp);
    auto ran = eps ? dir.run("", {"net.inp", "net.rpt", "--eps"}) : dir.run("", {"net.inp", "net.rpt"});
    report = dir.read("net.rpt");
    EXPECT_EQ(ran.status, 0) << report;
    return solutions_of(report);
}

}  // namespace

// Three branches between reservoirs of 100 and 50 ft, each 1000 ft of 12
// in, a valve, 1000 ft of 12 in (tests/inp/fixtures/open_pressure_valves.inp;
// the valve lines are pipes 7, 8 and 9, junctions 1 to 6 as in the file).
// A PRV set above the 100 ft that feed it and a PSV set below the grade
// beyond it stand fully open: the branch is two pipes in series sharing
// the 50 ft. A PRV set at 20 psi holds the grade beyond it.
TEST(OpenPressureValves, StandFullyOpenOrHoldTheirSettingsAsWorkedOutByHand) {
    std::string report;
    const auto s = run_inp(source_text("tests/inp/fixtures/open_pressure_valves.inp"), report);
    ASSERT_EQ(s.size(), 1u) << report;
    const Solution& r = s[0];
    const double open = flow_gpm(25);
    for (int p : {1, 2, 7, 3, 4, 8}) EXPECT_NEAR(r.flow.at(p), open, 1.0) << "pipe " << p << "\n" << report;
    for (int j : {1, 2, 3, 4}) EXPECT_NEAR(r.grade.at(j), 75, 0.02) << "junction " << j << "\n" << report;

    const double held = 10 + 20 * FT_PER_PSI;
    const double active = flow_gpm(held - 50);
    for (int p : {5, 6, 9}) EXPECT_NEAR(r.flow.at(p), active, 1.0) << "pipe " << p << "\n" << report;
    EXPECT_NEAR(r.grade.at(6), held, 0.02) << report;
    EXPECT_NEAR(r.grade.at(5), 100 - loss_ft(active), 0.02) << report;
}

// A PRV at the end of 1000 ft of 12 in from a reservoir of 100 ft feeds a
// junction alone. At 5000 GPM the grade upstream of it falls below its
// setting (20 psi above 10 ft): it stands open and passes the demand with
// its own loss only. An hour later, at 1000 GPM, it holds its setting
// again. The valve starts each solution in the state the last one left.
TEST(OpenPressureValves, ReturnToHoldingTheirSettingWhenTheGradeUpstreamRisesAgain) {
    const std::string inp = lines({
        "[JUNCTIONS]", " J1 10 0", " J2 10 1000 DAY", "[RESERVOIRS]", " R1 100", "[PIPES]",
        " P1 R1 J1 1000 12 100 0 Open", "[VALVES]", " V1 J1 J2 12 PRV 20 0", "[PATTERNS]", " DAY 5 1",
        "[TIMES]", " Duration 1", " Hydraulic Timestep 1:00", " Pattern Timestep 1:00", "[OPTIONS]", " Units GPM",
        " Headloss H-W", "[END]"});
    std::string report;
    const auto s = run_inp(inp, report, true);
    ASSERT_EQ(s.size(), 2u) << report;
    const int valve = 2, upstream = 1, downstream = 2;
    EXPECT_NEAR(s[0].flow.at(valve), 5000, 0.5) << report;
    EXPECT_NEAR(s[0].grade.at(upstream), 100 - loss_ft(5000), 0.02) << report;
    ASSERT_LT(s[0].grade.at(upstream), 10 + 20 * FT_PER_PSI);
    EXPECT_NEAR(s[0].grade.at(downstream), s[0].grade.at(upstream), 0.02) << report;

    EXPECT_NEAR(s[1].flow.at(valve), 1000, 0.5) << report;
    EXPECT_NEAR(s[1].grade.at(upstream), 100 - loss_ft(1000), 0.02) << report;
    EXPECT_NEAR(s[1].grade.at(downstream), 10 + 20 * FT_PER_PSI, 0.02) << report;
}
