// Flow control, pressure sustaining, pressure breaker and general purpose
// valves from the valve records, each on a line between two fixed grade nodes of 100 and 50 ft,
// run by the program on a data file: the flows and grades of the report
// against the answer worked out here from the Hazen-Williams law alone (in
// double precision, by bisection where the valve's law is not a power).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/program_runner.h"

namespace {

using hydran::testing::ScratchFolder;

// The program's own Hazen-Williams law in ft and cfs: K of a pipe of L ft,
// D inches, C.
double resistance(double length, double inches, double c) {
    return 4.73 * length / (std::pow(c, 1.85) * std::pow(inches / 12.0, 4.87));
}

// The two pipes of every fixture: 1000 ft of 12 in, C 100, one on each side
// of the valve; the valve's own line 1 ft of 12 in, C 100.
const double K_PIPE = resistance(1000, 12, 100), K_VALVE = resistance(1, 12, 100);
constexpr double GPM = 448.86;  // the program's flow factor of GPM

std::string fixed(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}
std::string integer(long v, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*ld", width, v);
    return buf;
}

// A pipe record, long layout: type, nodes, length, diameter, C, fixed grade
// and number.
std::string pipe(int type, int node1, int node2, double length, double grade, int number) {
    return integer(type, 1) + integer(node1, 4) + integer(node2, 5) + fixed(length, 10, 2) + fixed(12, 10, 2) +
           fixed(100, 10, 4) + fixed(0, 10, 3) + fixed(0, 10, 3) + fixed(grade, 10, 3) + integer(number, 10) + "\n";
}

// The data set: grade 100 -> pipe 1 -> junction 10 -> valve line 2 ->
// junction 20 -> pipe 3 -> grade 50 (or, `dead_end`, junction 20 drawing
// `demand` GPM at the end of the valve's line alone), and the valve
// records given. With `tie`, a closed line 4 joins the junctions too: the
// connectivity check asks for one beside a PSV, whose line runs to a fixed
// grade node.
std::string data_set(const std::string& valve_records, int valves, bool dead_end = false, double demand = 0,
                     bool tie = false) {
    std::string s = integer(0, 1) + integer(1, 4) + integer((dead_end ? 2 : 3) + (tie ? 1 : 0), 5) + integer(2, 5) +
                    integer(0, 5) + integer(0, 5) + integer(0, 5) + integer(0, 5) + integer(40, 5) +
                    fixed(0.0001, 10, 6) + fixed(1, 10, 6) + fixed(0, 10, 7) + integer(0, 5) + integer(1, 5) + "\n";
    s += "VALVES\n\n\n";
    s += pipe(0, 0, 10, 1000, 100, 1);
    s += pipe(0, 10, 20, 1, 0, 2);
    if (!dead_end) s += pipe(0, 20, 0, 1000, 50, 3);
    if (tie) s += pipe(2, 10, 20, 1, 0, 4);
    s += fixed(0, 10, 3) + fixed(10, 10, 3) + integer(10, 5) + "\n";
    s += fixed(demand, 10, 3) + fixed(10, 10, 3) + integer(20, 5) + "\n\n";
    s += integer(0, 5) + integer(0, 5) + integer(0, 5) + integer(0, 5) + integer(0, 5) + integer(0, 5) +
         integer(0, 5) + integer(0, 5) + integer(valves, 5) + "\n";
    s += valve_records;
    s += fixed(-2, 10, 4) + "\n";
    return s;
}

std::string valve_record(int line, int kind, double setting, int points = 0) {
    return integer(line, 5) + integer(kind, 5) + fixed(setting, 10, 3) + (points ? integer(points, 5) : "") + "\n";
}

struct Results {
    std::map<int, double> flow;   // GPM, by pipe
    std::map<int, double> grade;  // ft, by junction
    std::string report;
};

Results run(const std::string& data) {
    ScratchFolder dir;
    dir.write("net.dat", data);
    Results r;
    auto ran = dir.run("", {"net.dat", "net.rpt"});
    r.report = dir.read("net.rpt");
    EXPECT_EQ(ran.status, 0) << r.report;
    std::istringstream in(r.report.substr(std::min(r.report.find("PIPE NO. NODE NOS.   FLOWRATE"), r.report.size())));
    enum { None, Pipes, Junctions } table = None;
    for (std::string line; std::getline(in, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos) table = Pipes;
        else if (line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos) table = Junctions;
        else if (line.find_first_not_of(' ') == std::string::npos || line.rfind("  THE ", 0) == 0) table = None;
        else if (line.find("CLOSED") != std::string::npos) continue;  // a closed line's note, its row follows
        else if (table == Pipes) r.flow[std::stoi(line.substr(2, 4))] = std::stod(line.substr(20, 11));
        else if (table == Junctions) r.grade[std::stoi(line.substr(5, 5))] = std::stod(line.substr(28, 12));
    }
    return r;
}

// The flow q (cfs) at which `loss`(q) = `head`, loss rising.
double solve(const std::function<double(double)>& loss, double head) {
    double lo = -100, hi = 100;
    for (int k = 0; k < 200; ++k) {
        double mid = (lo + hi) / 2;
        (loss(mid) < head ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}
double signed_power(double q) { return q < 0 ? -std::pow(-q, 1.85) : std::pow(q, 1.85); }

void expect_line_grades(const Results& r, double q_cfs, double valve_drop) {
    EXPECT_NEAR(r.grade.at(10), 100 - K_PIPE * signed_power(q_cfs), 0.02) << r.report;
    EXPECT_NEAR(r.grade.at(20), 50 + K_PIPE * signed_power(q_cfs), 0.02) << r.report;
    EXPECT_NEAR(r.grade.at(10) - r.grade.at(20), valve_drop, 0.02) << r.report;
}

}  // namespace

// An FCV whose line would pass more holds its setting; the rest of the 50
// ft is lost across it.
TEST(ControlValves, FlowControlValveHoldsItsSetting) {
    Results r = run(data_set(valve_record(2, 1, 900), 1));
    for (int p : {1, 2, 3}) EXPECT_NEAR(r.flow.at(p), 900, 0.01) << r.report;
    const double q = 900 / GPM;
    expect_line_grades(r, q, 50 - 2 * K_PIPE * std::pow(q, 1.85));
    EXPECT_EQ(r.report.find("FOR THE FCV"), std::string::npos) << r.report;
}

// One set above what the fully open line passes is open: the flow of the
// three pipes in series, and the report says the setting is not reached.
TEST(ControlValves, FlowControlValveThatCannotReachItsSettingOpens) {
    Results r = run(data_set(valve_record(2, 1, 9000), 1));
    const double q = std::pow(50 / (2 * K_PIPE + K_VALVE), 1 / 1.85);
    for (int p : {1, 2, 3}) EXPECT_NEAR(r.flow.at(p), q * GPM, 0.5) << r.report;
    expect_line_grades(r, q, K_VALVE * std::pow(q, 1.85));
    EXPECT_NE(r.report.find("  THE SYSTEM CAN NOT DELIVER THE FLOW SET FOR THE FCV IN LINE   2\n"), std::string::npos)
        << r.report;
}

// An FCV that alone feeds a junction cannot hold a flow other than the
// junction's demand: it stays open, passes the demand and says so.
TEST(ControlValves, FlowControlValveFeedingAJunctionAlonePassesItsDemand) {
    Results r = run(data_set(valve_record(2, 1, 300), 1, true, 500));
    EXPECT_NEAR(r.flow.at(2), 500, 0.01) << r.report;
    EXPECT_NEAR(r.grade.at(10) - r.grade.at(20), K_VALVE * std::pow(500 / GPM, 1.85), 0.02) << r.report;
    EXPECT_NE(r.report.find("  THE FCV IN LINE   2 ALONE FEEDS A PART OF THE SYSTEM - IT PASSES MORE THAN ITS SETTING\n"),
              std::string::npos)
        << r.report;
}

// A PBV loses its setting from its first end to its second whatever the
// flow: with 20 ft the pipes share 30 ft, with 60 ft the flow runs back
// (the pipes gain the 10 ft the grades lack).
TEST(ControlValves, PressureBreakerValveLosesItsSettingEitherWay) {
    for (double setting : {20.0, 60.0}) {
        SCOPED_TRACE(setting);
        Results r = run(data_set(valve_record(2, 3, setting), 1));
        const double q = solve([](double q) { return 2 * K_PIPE * signed_power(q); }, 50 - setting);
        for (int p : {1, 2, 3}) EXPECT_NEAR(r.flow.at(p), q * GPM, 0.5) << r.report;
        expect_line_grades(r, q, setting);
    }
}

// A GPV loses the head of its curve, (0, 0), (2 cfs, 10 ft), (6 cfs, 20
// ft), point to point.
TEST(ControlValves, GeneralPurposeValveLosesTheHeadOfItsCurve) {
    std::string curve = fixed(0, 10, 3) + fixed(0, 10, 3) + fixed(2 * GPM, 10, 3) + fixed(10, 10, 3) +
                        fixed(6 * GPM, 10, 3) + fixed(20, 10, 3) + "\n";
    Results r = run(data_set(valve_record(2, 4, 0, 3) + curve, 1));
    auto curve_loss = [](double q) { return q <= 2 ? 5 * q : 10 + 2.5 * (q - 2); };
    const double q = solve([&](double q) { return (2 * K_PIPE + K_VALVE) * signed_power(q) + curve_loss(q); }, 50);
    ASSERT_GT(q, 2);  // on the curve's second segment
    for (int p : {1, 2, 3}) EXPECT_NEAR(r.flow.at(p), q * GPM, 0.5) << r.report;
    expect_line_grades(r, q, K_VALVE * std::pow(q, 1.85) + curve_loss(q));
}

// A PSV holds the grade at its line's first junction whenever it passes
// flow: set at 80 ft the first pipe loses 20 ft and the second the
// same flow's 20 ft; set above the 100 ft that feed it, it closes; set at
// 60 ft, below the grade it feeds, it says that it would stand fully open.
TEST(ControlValves, PressureSustainingValveHoldsTheGradeUpstreamOfIt) {
    // The valve's own line of 1 ft loses a little on top of its setting.
    const double q = std::pow(20 / (K_PIPE + K_VALVE), 1 / 1.85);
    Results held = run(data_set(valve_record(2, 2, 80), 1, false, 0, true));
    for (int p : {1, 2, 3}) EXPECT_NEAR(held.flow.at(p), q * GPM, 0.5) << held.report;
    EXPECT_NEAR(held.grade.at(10), 80 + K_VALVE * std::pow(q, 1.85), 0.02) << held.report;
    EXPECT_NEAR(held.grade.at(20), 50 + K_PIPE * std::pow(q, 1.85), 0.02) << held.report;
    EXPECT_EQ(held.report.find("BEYOND THE PSV"), std::string::npos) << held.report;

    Results closed = run(data_set(valve_record(2, 2, 120), 1, false, 0, true));
    EXPECT_NE(closed.report.find("\n    THE CHECK VALVE IN LINE NUMBER   2 IS CLOSED\n"), std::string::npos) << closed.report;
    for (int p : {1, 3}) EXPECT_NEAR(closed.flow.at(p), 0, 0.01) << closed.report;

    Results open = run(data_set(valve_record(2, 2, 60), 1, false, 0, true));
    EXPECT_NE(open.report.find("\n  THE GRADE BEYOND THE PSV IN LINE   2 IS ABOVE ITS SETTING - THE VALVE WOULD STAND FULLY OPEN\n"),
              std::string::npos)
        << open.report;
}

// A valve record that does not suit is a data error, named with its
// record; the data set is not analysed.
TEST(ControlValves, UnsuitableValveRecordsAreDataErrors) {
    const std::string one_point = fixed(0, 10, 3) + fixed(0, 10, 3) + "\n";
    struct Case {
        std::string records;
        const char* message;
    } cases[] = {
        {valve_record(7, 1, 900), " *** VALVE RECORD  1 NAMES PIPE    7 WHICH IS NOT IN THE PIPE DATA ***"},
        {valve_record(2, 5, 900), " *** VALVE RECORD  1 HAS KIND  5 - ONLY 1 (FCV), 2 (PSV), 3 (PBV) AND 4 (GPV) ARE KNOWN ***"},
        {valve_record(1, 2, 80), " *** VALVE RECORD  1 PUTS A PSV ON LINE    1 WHICH DOES NOT JOIN TWO JUNCTIONS ***"},
        {valve_record(2, 1, -5), " *** VALVE RECORD  1 HAS A NEGATIVE OR NO FINITE SETTING ***"},
        {valve_record(2, 4, 0, 1) + one_point,
         " *** VALVE RECORD  1 HAS A CURVE THAT IS NOT SUITABLE - AT LEAST 2 POINTS, FLOWS RISING, NO HEAD LOSS NEGATIVE ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScratchFolder dir;
        dir.write("net.dat", data_set(c.records, 1));
        dir.run("", {"net.dat", "net.rpt"});
        const std::string report = dir.read("net.rpt");
        EXPECT_NE(report.find(std::string(c.message) + "\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("THE RESULTS ARE OBTAINED"), std::string::npos) << report;
    }
    // Two records for one line.
    ScratchFolder dir;
    dir.write("net.dat", data_set(valve_record(2, 1, 900) + valve_record(2, 3, 5), 2));
    dir.run("", {"net.dat", "net.rpt"});
    EXPECT_NE(dir.read("net.rpt").find(" *** VALVE RECORD  2 NAMES LINE    2 WHICH HOLDS A PUMP, A PRV OR ANOTHER VALVE ***\n"),
              std::string::npos)
        << dir.read("net.rpt");
}
