// Whole runs through the run sequence: data files written here as card
// images, the report and the console read back. They check the stepping
// of simulations and periods, the tank levels against a volume balance
// computed from the printed flows, sub-steps, change sets between
// simulations and every way the analysis phase can end.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "solver/assembly.h"
#include "run_files.h"

namespace hydran {
namespace {

using Lines = std::vector<std::string>;

std::string format(const char* fmt, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, values...);
    return text;
}

// Card images of the records (long pipe layout, CFS, Hazen-Williams).
std::string control(int eps, int pipes, int junctions, int stop = 0) {
    return format("%1d%4d%5d%5d%5d%5d%5d", eps, 0, pipes, junctions, 0, stop, 1);
}
std::string pipe(int type, int n1, int n2, double length, double diameter, double c,
                 double pump = 0, double grade = 0) {
    return format("%1d%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f", type, n1, n2, length, diameter,
                  c, 0.0, pump, grade);
}
std::string junction(double demand, double elevation, int number) {
    return format("%10.3f%10.3f%5d", demand, elevation, number);
}
std::string eps_record(double duration, double period, int tanks) {
    return format("%10.4f%10.4f%5d%5d%5d", duration, period, tanks, 0, 0);
}
std::string tank(int pipe_number, double max, double min, double diameter, double external = 0) {
    return format("%5d%10.2f%10.2f%10.2f%10.2f", pipe_number, max, min, diameter, external);
}
std::string simulation(double time, int demands = 0, int lines = 0, int pipes = 0, int title = 0,
                       double factor = 0, double period = 0, int tank_flows = 0) {
    return format("%10.4f%5d%5d%5d%5d%10.3f%10.3f%5d", time, demands, lines, pipes, title, factor,
                  period, tank_flows);
}
void append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

struct RunResult {
    int status = -1;
    Lines report, console;
};

// Runs the program on the data lines as the run sequence does after the
// dialogue.
RunResult run_program_on(const Lines& data) {
    test::RunFiles files;
    {
        std::ofstream in(files.path("data.dat"));
        for (const std::string& line : data) in << line << '\n';
    }
    RunResult r;
    std::FILE* console = std::fopen(files.path("console.txt").c_str(), "w");
    {
        FileUnits io;
        io.set_console(stdin, console);
        RunFiles names;
        names.input = files.path("data.dat");
        names.report = files.path("report.txt");
        r.status = run_analysis(io, names);
    }
    std::fclose(console);
    auto read = [&](const std::string& name) {
        Lines lines;
        std::ifstream in(files.path(name));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    r.report = read("report.txt");
    r.console = read("console.txt");
    return r;
}

int count_starting(const Lines& lines, const std::string& start) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}
std::vector<std::size_t> positions_starting(const Lines& lines, const std::string& start) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) at.push_back(i);
    return at;
}

const std::string RESULTS_LINE = " THE RESULTS ARE OBTAINED AFTER";
const std::string PERIOD_HEADER = " PERIOD NO. =";
const std::string TANK_TITLE = " TANK STATUS REPORT";
const std::string ERROR_LINE =
    " *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***";
const std::string FULL_MARK = "+                                                      - - FULL";

// The whole chain (input, topology, solver, reports) must work: a network
// of one reservoir and one junction gives its results line.
// The last lines of a run's report and console, for failure messages.
std::string tail_of(const RunResult& r) {
    std::string text = "report ends:\n";
    for (std::size_t i = r.report.size() > 6 ? r.report.size() - 6 : 0; i < r.report.size(); ++i)
        text += r.report[i] + "\n";
    text += "console ends:\n";
    for (std::size_t i = r.console.size() > 6 ? r.console.size() - 6 : 0; i < r.console.size(); ++i)
        text += r.console[i] + "\n";
    return text;
}
bool chain_built();
// A run of this test that wrote no report says nothing about the stepping;
// when even the run of one pipe fails, the chain before it is at fault.
#define REQUIRE_WHOLE_CHAIN(result)                                                       \
    ASSERT_TRUE(chain_built()) << "the run of one pipe gives no results\n" << tail_of(result); \
    ASSERT_FALSE((result).report.empty()) << "no report at all\n" << tail_of(result)

// One line of the tank status report.
struct TankLine {
    int tank, pipe;
    double net_flow, hgl, level, projected;
};
TankLine parse_tank_line(const std::string& l) {
    auto field = [&](std::size_t first, std::size_t last) { return std::stod(l.substr(first - 1, last - first + 1)); };
    return {int(field(3, 6)), int(field(11, 15)), field(20, 30), field(31, 40), field(43, 54), field(65, 74)};
}
// The tank lines that follow each tank report heading: report[i][k].
std::vector<std::vector<TankLine>> tank_reports(const Lines& report, int tanks) {
    std::vector<std::vector<TankLine>> all;
    for (std::size_t at : positions_starting(report, TANK_TITLE)) {
        std::vector<TankLine> one;
        for (std::size_t i = at + 3; one.size() < std::size_t(tanks) && i < report.size(); ++i) {
            if (report[i].rfind("+", 0) == 0) continue;
            one.push_back(parse_tank_line(report[i]));
        }
        all.push_back(one);
    }
    return all;
}
double header_time(const std::string& header) { return std::stod(header.substr(49, 9)); }
int header_period(const std::string& header) { return std::stoi(header.substr(13, 3)); }

bool chain_built() {
    static const bool built = [] {
        const Lines data = {control(0, 1, 1), "", "", "", pipe(0, 0, 1, 100, 6, 100, 0, 100),
                            junction(0.1, 0, 1), "", "", simulation(-2)};
        return count_starting(run_program_on(data).report, RESULTS_LINE) == 1;
    }();
    return built;
}

// Reservoir at 150 ft feeds junction 1; junction 2 lies between tank 1
// (on pipe 3, at the pipe's second end) and tank 2 (on pipe 4, at its
// first end).
Lines two_tank_network(double duration, double period) {
    Lines d = {control(1, 4, 2), "TWO TANKS", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 12, 120, 0, 150), pipe(0, 1, 2, 1000, 10, 120),
               pipe(0, 2, 0, 500, 8, 120, 0, 120), pipe(0, 0, 2, 500, 8, 120, 0, 110)});
    append(d, {junction(1.0, 50, 1), junction(0.5, 40, 2), "", ""});
    append(d, {eps_record(duration, period, 2), tank(3, 160, 50, 100), tank(4, 160, 50, 100)});
    d.push_back(simulation(-2));
    return d;
}

TEST(WholeRun, TwoTanksOverADayFollowTheVolumeBalance) {
    const RunResult r = run_program_on(two_tank_network(24, 1));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    const auto headers = positions_starting(r.report, PERIOD_HEADER);
    ASSERT_EQ(headers.size(), 25u);
    for (std::size_t k = 0; k < headers.size(); ++k) {
        EXPECT_EQ(header_period(r.report[headers[k]]), int(k));
        EXPECT_DOUBLE_EQ(header_time(r.report[headers[k]]), double(k));
    }
    EXPECT_EQ(count_starting(r.console, "EPS Simulation - Time ="), 25);
    const auto reports = tank_reports(r.report, 2);
    ASSERT_EQ(reports.size(), 25u);
    const double area = 0.7854 * 100.0 * 100.0;
    double total_in[2] = {0, 0};
    for (std::size_t k = 0; k < reports.size(); ++k) {
        for (int t = 0; t < 2; ++t) {
            const TankLine& line = reports[k][std::size_t(t)];
            EXPECT_EQ(line.tank, t + 1);
            // One hour of the printed net inflow over the plan area.
            EXPECT_NEAR(line.projected - line.level, line.net_flow * 3600.0 / area, 0.011) << k;
            if (k > 0) {
                EXPECT_DOUBLE_EQ(line.level, reports[k - 1][std::size_t(t)].projected) << k;
            }
            total_in[t] += line.net_flow * 3600.0;
        }
    }
    EXPECT_NEAR(reports[24][0].projected, 120.0 + total_in[0] / area, 0.02);
    EXPECT_NEAR(reports[24][1].projected, 110.0 + total_in[1] / area, 0.02);
    // Both tanks fill from the reservoir at first (tank 2 through the first
    // end of its pipe, against the pipe's direction).
    EXPECT_GT(reports[0][0].net_flow, 0.0);
    EXPECT_GT(reports[0][1].net_flow, 0.0);
}

// Reservoir at 150 ft, junction 1, and a small tank on pipe 2.
Lines small_tank_network(double level, double external, double duration, double diameter = 10) {
    Lines d = {control(1, 2, 1), "SMALL TANK", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 12, 120, 0, 150), pipe(0, 1, 0, 500, 8, 120, 0, level)});
    append(d, {junction(0.5, 50, 1), "", ""});
    append(d, {eps_record(duration, 1, 1), tank(2, 125, 100, diameter, external)});
    d.push_back(simulation(-2));
    return d;
}

TEST(WholeRun, TankThatFillsWithinAPeriodGivesASubStep) {
    const RunResult r = run_program_on(small_tank_network(120, 0, 2));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    const auto headers = positions_starting(r.report, PERIOD_HEADER);
    ASSERT_EQ(headers.size(), 4u);
    const int periods[] = {0, 0, 1, 2};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(header_period(r.report[headers[k]]), periods[k]);
    const auto reports = tank_reports(r.report, 1);
    ASSERT_EQ(reports.size(), 4u);
    const TankLine& first = reports[0][0];
    EXPECT_EQ(first.projected, 125.0);
    // Time to rise 5 ft at the printed inflow, and a thousandth of the period.
    const double fill_hours = 5.0 / (first.net_flow * 3600.0 / (0.7854 * 10.0 * 10.0));
    EXPECT_NEAR(header_time(r.report[headers[1]]), fill_hours + 0.001, 0.0003);
    EXPECT_EQ(header_time(r.report[headers[2]]), 1.0);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(reports[k][0].level, 125.0);
        EXPECT_EQ(reports[k][0].net_flow, 0.0) << "the full tank is cut off";
    }
    // FULL marks only the reports in which the tank is already full.
    const auto titles = positions_starting(r.report, TANK_TITLE);
    EXPECT_NE(r.report[titles[0] + 4], FULL_MARK);
    for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(r.report[titles[k] + 4], FULL_MARK) << k;
}

// Reservoir at 400 ft, junction 1, and a tank on pipe 2 that fills fast;
// its maximum is given to the thousandth of a foot.
Lines filling_tank_network(double max, const Lines& simulation_records) {
    Lines d = {control(1, 2, 1), "FILLING TANK", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 12, 120, 0, 400), pipe(0, 1, 0, 500, 8, 120, 0, 100)});
    append(d, {junction(0.5, 50, 1), "", ""});
    d.push_back(eps_record(3, 1, 1));
    d.push_back(format("%5d%10.3f%10.2f%10.2f%10.2f", 2, max, 50.0, 20.0, 0.0));
    append(d, simulation_records);
    return d;
}

// Times of the solutions, from their console progress lines.
std::vector<double> solution_times(const Lines& console) {
    const std::string progress = "EPS Simulation - Time =";
    std::vector<double> times;
    for (std::size_t at : positions_starting(console, progress))
        times.push_back(std::stod(console[at].substr(progress.size())));
    return times;
}

// A week in periods of 5 minutes, the period as hydran-convert writes it
// (.08333334) and a change set at every period end, its time to the four
// decimals of the field (0.0833, 0.1667, 0.2500, ...: a third of them a
// little before the clock's period end, a third a little after). A 4-inch
// main from a reservoir at 150 ft cannot carry the demand of 1 cfs of the
// first two hours of every five, so the tank drains to empty and, under the
// 0.1 cfs of the other three, fills again: tank sub-steps land inside the
// periods, and each such step's rest must end at the change time. The run
// reaches its end, takes no step of a sliver between a change time and
// its period end, and the tank follows the volume balance over the steps
// the clock took.
TEST(WholeRun, WeekOfFiveMinutePeriodsWithAChangeAtEveryPeriodReachesItsEnd) {
    Lines d = {control(1, 2, 1), "A WEEK IN 5-MINUTE STEPS", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 4, 120, 0, 150), pipe(0, 1, 0, 50, 8, 120, 0, 110)});
    append(d, {junction(0.5, 50, 1), "", ""});
    d.push_back(format("%10.4f%10.8f%5d%5d%5d", 168.0, 0.08333334, 1, 0, 0));
    d.push_back(tank(2, 125, 100, 10));
    const int periods = 7 * 24 * 12;
    for (int k = 1; k <= periods; ++k) {
        const double factor = (k % 60) < 24 ? 2.0 : 0.2;
        d.push_back(simulation(k * 5.0 / 60.0, 0, 0, 0, 0, factor));
    }
    d.push_back(simulation(-2));
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0) << tail_of(r);
    const auto headers = positions_starting(r.report, PERIOD_HEADER);
    ASSERT_FALSE(headers.empty());
    const std::string& last = r.report[headers.back()];
    EXPECT_EQ(std::stoi(last.substr(13, last.find(" --") - 13)), periods) << "four digits, I3 overflowing";
    EXPECT_EQ(std::stod(last.substr(last.rfind('=') + 1)), 168.0);
    const std::vector<double> times = solution_times(r.console);
    const auto reports = tank_reports(r.report, 1);
    ASSERT_EQ(times.size(), reports.size());
    int sub_steps = 0, full = 0, empty = 0;
    for (std::size_t k = 0; k + 1 < times.size(); ++k) {
        const double step = times[k + 1] - times[k];
        // A tank's sub-step ends a thousandth of a period (0.00008 h) past
        // its moment at the least.
        ASSERT_GT(step, 0.00007) << "after " << times[k];
        sub_steps += std::fabs(step - 5.0 / 60.0) > 0.0001 ? 1 : 0;
        const TankLine& t = reports[k][0];
        // Within the rounding of the printed levels and flow.
        const double per_cfs = step * 3600.0 / (0.7854 * 10.0 * 10.0);
        EXPECT_NEAR(t.projected - t.level, t.net_flow * per_cfs, 0.011 + 0.005 * per_cfs) << times[k];
        EXPECT_EQ(reports[k + 1][0].level, t.projected) << times[k];
        full += t.projected == 125.0 && t.level < 125.0 ? 1 : 0;
        empty += t.projected == 100.0 && t.level > 100.0 ? 1 : 0;
    }
    EXPECT_GT(full, 20) << "the tank fills in most of the 33 cycles";
    EXPECT_GT(empty, 20) << "and empties";
    EXPECT_GT(sub_steps, 40);
}

// A maximum that the tank reaches within the last thousandth of the step
// that starts at 1 h: found from a run in which the tank never fills (the
// flows up to that moment are the same), two hundredths of a foot below
// the level projected for the end of that step.
double maximum_reached_at_the_end_of_the_step_from_one_hour(const Lines& records) {
    const RunResult probe = run_program_on(filling_tank_network(399, records));
    const auto times = solution_times(probe.console);
    const auto reports = tank_reports(probe.report, 1);
    for (std::size_t k = 0; k < times.size() && k < reports.size(); ++k) {
        if (times[k] != 1.0) continue;
        const TankLine& line = reports[k][0];
        // The margin of a thousandth of the step must cover the two
        // hundredths and the rounding of the printed levels.
        EXPECT_GT(line.projected - line.level, 40.0) << "the tank fills too slowly for the test";
        return line.projected - 0.02;
    }
    ADD_FAILURE() << "no solution at 1 h";
    return 0;
}

TEST(WholeRun, TankFullInTheLastThousandthOfAPeriodKeepsTheReportTimesInOrder) {
    const Lines records = {simulation(-2)};
    const double max = maximum_reached_at_the_end_of_the_step_from_one_hour(records);
    const RunResult r = run_program_on(filling_tank_network(max, records));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(solution_times(r.console), (std::vector<double>{0, 1, 2, 3}));
    const auto reports = tank_reports(r.report, 1);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NEAR(reports[1][0].projected, max, 0.006) << "full at the end of the period";
    EXPECT_EQ(reports[2][0].net_flow, 0.0) << "and cut off from then on";
}

TEST(WholeRun, TankFullJustBeforeAChangeTimeLetsTheChangeApply) {
    const Lines records = {simulation(1.5, 1), "    1      2.00", simulation(-2)};
    const double max = maximum_reached_at_the_end_of_the_step_from_one_hour(records);
    const RunResult r = run_program_on(filling_tank_network(max, records));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(solution_times(r.console), (std::vector<double>{0, 1, 1.5, 2, 3}));
    EXPECT_EQ(count_starting(r.report, " THE FOLLOWING SPECIFIC DEMAND CHANGES ARE MADE :"), 1);
    const auto reports = tank_reports(r.report, 1);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_NEAR(reports[1][0].projected, max, 0.006) << "full at the change time";
}

// A zero-length pipe between two junctions: warned about when read, then
// solved. It loses no head, and its head loss per 1000 has no value.
TEST(WholeRun, ZeroLengthPipeIsSolved) {
    Lines d = {control(0, 3, 2), "ZERO LENGTH", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 12, 120, 0, 150), pipe(0, 1, 2, 0, 8, 120), pipe(0, 2, 0, 500, 8, 120, 0, 100)});
    append(d, {junction(0.5, 50, 1), junction(0.2, 40, 2), "", "", simulation(-2)});
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_starting(r.report, " ***WARNING*** A PIPE PARAMETER HAS BEEN ASSIGNED A VALUE OF ZERO"), 1);
    const auto table = positions_starting(r.report, "  PIPE NO. NODE NOS.   FLOWRATE");
    ASSERT_EQ(table.size(), 1u);
    double flow[4] = {}, loss[4] = {};
    for (int p = 1; p <= 3; ++p) {
        std::istringstream row(r.report[table[0] + std::size_t(p)]);
        int number = 0, n1 = 0, n2 = 0;
        row >> number >> n1 >> n2 >> flow[p] >> loss[p];
        EXPECT_EQ(number, p);
    }
    EXPECT_EQ(loss[2], 0.0);
    const std::string& zero_row = r.report[table[0] + 2];
    EXPECT_EQ(zero_row.substr(zero_row.size() - 9), "*********") << zero_row;
    EXPECT_NEAR(flow[1] - flow[2], 0.5, 0.011);
    EXPECT_NEAR(flow[2] - flow[3], 0.2, 0.011);
    EXPECT_NEAR(loss[1] + loss[2] + loss[3], 150.0 - 100.0, 0.03);
}

TEST(WholeRun, FullTankWithExternalInflowEndsOnExcessiveChanges) {
    const RunResult r = run_program_on(small_tank_network(125, 1.0, 2));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(count_starting(r.report, TANK_TITLE), 8);
    EXPECT_EQ(count_starting(r.console, "EPS Simulation - Time ="), 9);
    ASSERT_GE(r.report.size(), 3u);
    const Lines tail(r.report.end() - 3, r.report.end());
    EXPECT_EQ(tail, (Lines{"RUN TERMINATION DUE TO EXCESSIVE CHANGES DURING THIS TIME PERIOD", "", ERROR_LINE}));
    EXPECT_EQ(r.console.back(), "***** HYDRAN COMPLETED *****");
}

TEST(WholeRun, EveryEndOfTheAnalysisPhase) {
    struct Case {
        const char* what;
        Lines data;
        int solutions;
        bool error;
    };
    auto with_records = [](Lines net, const Lines& records) {
        net.pop_back();  // the final simulation record
        append(net, records);
        return net;
    };
    const Lines small = small_tank_network(110, 0, 5, 200);  // never full
    Case cases[] = {
        // Change at 0.5 h inside the first period; the next change time,
        // 0.7 h, read during the period, ends the sub-step from 0.5 h: the
        // solutions at 0, 0.5, 0.7 and 1 to 5 h.
        {"second change time within a period", with_records(small, {simulation(0.5), simulation(0.7), simulation(-2)}), 8, false},
        // A day of 0.2 h periods needs 121 (the fixed limit once ended
        // it at the 101st).
        {"121 periods", with_records(two_tank_network(24, 0.2), {simulation(-1), control(0, 0, 0)}), 121, false},
        {"duration passed with changes still due", with_records(small, {simulation(50)}), 6, true},
        {"code -2 ends the run", small, 6, false},
        {"regular run with code -2 solves once",
         {control(0, 1, 1), "", "", "", pipe(0, 0, 1, 100, 6, 100, 0, 100), junction(0.1, 0, 1), "", "",
          simulation(-2)},
         1, false},
        {"code -1 and then the end record", with_records(small, {simulation(-1), control(0, 0, 0)}), 6, false},
    };
    for (const Case& c : cases) {
        const RunResult r = run_program_on(c.data);
        REQUIRE_WHOLE_CHAIN(r);
        EXPECT_EQ(count_starting(r.report, RESULTS_LINE), c.solutions) << c.what;
        ASSERT_FALSE(r.report.empty()) << c.what;
        EXPECT_EQ(r.report.back() == ERROR_LINE, c.error) << c.what;
        EXPECT_EQ(r.status != 0, c.error) << c.what;
        EXPECT_EQ(r.console.back(), "***** HYDRAN COMPLETED *****") << c.what;
    }
}

// Two reservoirs at 150 ft and 100 ft on either side of junction 1; a
// switch closes the pipe to the lower one when the grade at junction 1
// reaches 100 ft, and would reopen it only below 90 ft.
TEST(WholeRun, SwitchAtTheFirstSolutionRepeatsThePeriodOnce) {
    Lines d = {control(1, 2, 1), "SWITCH", "", ""};
    append(d, {pipe(0, 0, 1, 1000, 12, 120, 0, 150), pipe(0, 1, 0, 1000, 12, 120, 0, 100)});
    append(d, {junction(0.5, 50, 1), "", ""});
    d.push_back(format("%10.4f%10.4f%5d%5d%5d", 2.0, 1.0, 0, 0, 1));
    d.push_back(format("%5d%5d%5d%10.3f%10.3f", 2, 1, 1, 100.0, 90.0));
    d.push_back(simulation(-2));
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    const auto headers = positions_starting(r.report, PERIOD_HEADER);
    ASSERT_EQ(headers.size(), 4u);
    const int periods[] = {0, 0, 1, 2};
    const double times[] = {0, 0, 1, 2};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(header_period(r.report[headers[k]]), periods[k]);
        EXPECT_EQ(header_time(r.report[headers[k]]), times[k]);
    }
    EXPECT_EQ(count_starting(r.report, " GRADE ="), 1) << "one switch line, in the first solution";
}

// Flows of every pipe table (closed lines carry none) and demands of every
// junction table, solution by solution, from the printed report.
struct PrintedSolution {
    std::vector<std::array<double, 3>> pipes;    // node 1, node 2, flow
    std::vector<std::pair<int, double>> demands;  // junction, demand
};
std::vector<PrintedSolution> printed_solutions(const Lines& report) {
    std::vector<PrintedSolution> all;
    for (std::size_t at : positions_starting(report, "  PIPE NO. NODE NOS.   FLOWRATE")) {
        PrintedSolution one;
        std::size_t i = at + 1;
        for (; i < report.size() && !report[i].empty(); ++i) {
            if (report[i].rfind(" LINE", 0) == 0) continue;  // closed: no flow
            std::istringstream row(report[i]);
            double number = 0, n1 = 0, n2 = 0, flow = 0;
            row >> number >> n1 >> n2 >> flow;
            one.pipes.push_back({n1, n2, flow});
        }
        for (; i < report.size() && report[i].rfind("  JUNCTION NUMBER", 0) != 0; ++i) {
        }
        for (++i; i < report.size() && !report[i].empty(); ++i) {
            std::istringstream row(report[i]);
            int number = 0;
            double demand = 0;
            row >> number >> demand;
            one.demands.emplace_back(number, demand);
        }
        all.push_back(one);
    }
    return all;
}
void expect_mass_balance(const PrintedSolution& s, const std::string& where) {
    for (const auto& [junction, demand] : s.demands) {
        double net_in = 0;
        for (const auto& p : s.pipes) {
            if (p[1] == junction) net_in += p[2];
            if (p[0] == junction) net_in -= p[2];
        }
        EXPECT_NEAR(net_in, demand, 0.011) << "junction " << junction << ", " << where;
    }
}

// A pressure zone fed from a reservoir at 100 ft by a 20 hp pump (pipe 1)
// and by a tank on pipe 3 at junction 2 (demand 1 cfs). A switch at
// junction 2 stops the pump when the grade there reaches `close` and starts
// it again only below `reopen`.
struct PumpAndTankZone {
    double level = 120, max = 125, diameter = 20, close = 130, reopen = 60, duration = 4;
    double tank_pipe_length = 50;
    int pump_type = 0;
    const char* switch_timing = "";  // columns 36-40 of the EPS record
    Lines data() const {
        Lines d = {control(1, 3, 2), "PUMP AND TANK ZONE", "", ""};
        append(d, {pipe(pump_type, 0, 1, 100, 12, 120, 20, 100), pipe(0, 1, 2, 1000, 12, 120),
                   pipe(0, 2, 0, tank_pipe_length, 12, 120, 0, level)});
        append(d, {junction(0, 50, 1), junction(1.0, 40, 2), "", ""});
        d.push_back(format("%10.4f%10.4f%5d%5d%5d%s", duration, 1.0, 1, 0, 1, switch_timing));
        d.push_back(tank(3, max, 50, diameter));
        d.push_back(format("%5d%5d%5d%10.3f%10.3f", 1, 2, 1, close, reopen));
        d.push_back(simulation(-2));
        return d;
    }
};

// Grade of a junction in each junction table of the report.
std::vector<double> printed_grades(const Lines& report, int junction) {
    std::vector<double> grades;
    for (std::size_t at : positions_starting(report, "  JUNCTION NUMBER")) {
        for (std::size_t i = at + 1; i < report.size() && !report[i].empty(); ++i) {
            std::istringstream row(report[i]);
            int number = 0;
            double demand = 0, grade = 0;
            row >> number >> demand >> grade;
            if (number == junction) grades.push_back(grade);
        }
    }
    return grades;
}

// The tank fills within the first period and its line closes; at that
// sub-step the switch stops the pump, and from the next period on the
// zone's only links to a fixed grade are two closed lines. The full tank
// still delivers water: its line opens in the first trial, the zone drains
// the tank to the end of the run, and every junction balances.
TEST(WholeRun, ZoneCutOffByItsSwitchIsFedByItsFullTank) {
    const RunResult r = run_program_on(PumpAndTankZone{}.data());
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0) << tail_of(r);
    EXPECT_EQ(count_starting(r.report, " ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED"), 0);
    EXPECT_EQ(count_starting(r.report, " GRADE ="), 1) << "the pump stops once and stays off";
    const auto headers = positions_starting(r.report, PERIOD_HEADER);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(header_time(r.report[headers.back()]), 4.0) << "the run reaches its end";
    const auto reports = tank_reports(r.report, 1);
    const auto solutions = printed_solutions(r.report);
    ASSERT_EQ(solutions.size(), reports.size());
    ASSERT_GE(reports.size(), 6u);
    EXPECT_EQ(reports[1][0].level, 125.0) << "full after the sub-step";
    for (std::size_t k = 2; k < reports.size(); ++k) {
        // Out of the tank at the demand of the zone, whose only source it is.
        EXPECT_NEAR(reports[k][0].net_flow, -1.0, 0.011) << k;
        EXPECT_LT(reports[k][0].projected, reports[k][0].level) << k;
    }
    for (std::size_t k = 0; k < solutions.size(); ++k) expect_mass_balance(solutions[k], "solution " + std::to_string(k));
}

// The same zone with its pump line closed and its tank empty: the empty
// tank's line is tried in the trials, cannot feed the zone, and the run
// ends on the disconnection as before, with the same report.
TEST(WholeRun, ZoneCutOffWithOnlyAnEmptyTankEndsOnTheDisconnection) {
    PumpAndTankZone zone;
    zone.level = 50;
    zone.pump_type = 2;
    const RunResult r = run_program_on(zone.data());
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(count_starting(r.report, RESULTS_LINE), 0);
    const auto cut = positions_starting(r.report, " ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED");
    ASSERT_EQ(cut.size(), 1u) << tail_of(r);
    const Lines tail(r.report.begin() + long(cut[0]), r.report.end());
    EXPECT_EQ(tail, (Lines{" ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED *****", "",
                           " *** DUE TO CLOSED LINES THERE IS NO OPEN CONNECTION TO A FGN ***", "", "",
                           " FOLLOWING IS A LIST OF JUNCTION NODES DISCONNECTED FROM THE SYSTEM", "",
                           "     1     2", "", ERROR_LINE}));
}

// A main (junction 3, 1 cfs, fed from a reservoir at 150 ft by pipe 1)
// and a zone of junctions 1 and 2 (0.5 cfs each) behind the stopped pump
// of closed line 2 and a closed check valve 3 (from 1 to 3, which the head
// would keep shut),
// in a 4-hour EPS; a change set at 2 h opens line 2. The EPS record's
// cut-off column (41-45) lets the run go on: the periods at 0 and 1 h list
// the zone, leave its demand out, show no grade or pressure for it, and
// solve the main as if the zone were not there; from 2 h the zone is fed
// again and its demands come back. Without the column the run ends on the
// separation at its first solution, as it always has.
TEST(WholeRun, ZoneCutOffByClosedLinesIsListedAndTheRunGoesOnWhenTheEpsRecordSaysSo) {
    auto data = [](const char* cut_off_column) {
        Lines d = {control(1, 4, 3), "ZONE BEHIND CLOSED LINES", "", ""};
        append(d, {pipe(0, 0, 3, 1000, 12, 120, 0, 150), pipe(2, 3, 1, 500, 8, 120, 5),
                   pipe(1, 1, 3, 500, 8, 120), pipe(0, 1, 2, 800, 8, 120)});
        append(d, {junction(0.5, 40, 1), junction(0.5, 45, 2), junction(1.0, 50, 3), "", ""});
        d.push_back(format("%10.4f%10.4f%5d%5d%5d%5d%s", 4.0, 1.0, 0, 0, 0, 0, cut_off_column));
        d.push_back(simulation(2.0, 0, 1));
        d.push_back("    2");
        d.push_back(simulation(-2));
        return d;
    };
    const RunResult ends = run_program_on(data(""));
    REQUIRE_WHOLE_CHAIN(ends);
    EXPECT_NE(ends.status, 0);
    EXPECT_EQ(count_starting(ends.report, RESULTS_LINE), 0);
    EXPECT_EQ(ends.report.back(), ERROR_LINE);

    const RunResult r = run_program_on(data("    1"));
    EXPECT_EQ(r.status, 0) << tail_of(r);
    const auto cut = positions_starting(r.report, " ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED");
    ASSERT_EQ(cut.size(), 2u) << "the periods at 0 and 1 h";
    const Lines block(r.report.begin() + long(cut[0]), r.report.begin() + long(cut[0]) + 10);
    EXPECT_EQ(block, (Lines{" ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED *****", "",
                            " *** DUE TO CLOSED LINES THERE IS NO OPEN CONNECTION TO A FGN ***", "", "",
                            " FOLLOWING IS A LIST OF JUNCTION NODES DISCONNECTED FROM THE SYSTEM", "",
                            "     1     2", "",
                            " *** THEIR DEMANDS ARE NOT SUPPLIED IN THIS SOLUTION - THE RUN GOES ON ***"}));
    const auto solutions = printed_solutions(r.report);
    ASSERT_EQ(solutions.size(), 5u) << tail_of(r);
    // Hazen-Williams by hand: 1 cfs through 1000 ft of 12 in, C 120.
    const double main_loss = 4.727 * 1000.0 / (std::pow(120.0, 1.852) * std::pow(1.0, 4.871)) * 1.0;
    const std::vector<double> grades3 = printed_grades(r.report, 3);
    ASSERT_EQ(grades3.size(), 5u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(grades3[k], 150.0 - main_loss, 0.05) << k;
        EXPECT_NEAR(solutions[k].pipes[0][2], 1.0, 0.011) << "the main alone";
        for (const auto& p : solutions[k].pipes) {
            if (p[0] != 0) {
                EXPECT_EQ(p[2], 0.0) << "nothing flows into or within the zone";
            }
        }
    }
    for (std::size_t k = 2; k < 5; ++k) EXPECT_NEAR(solutions[k].pipes[0][2], 2.0, 0.011) << "the zone fed again";
    EXPECT_EQ(count_starting(r.report, " ***WARNING*** THE MAXIMUM NUMBER OF TRIALS"), 0) << "every solution converges";
    for (std::size_t k = 0; k < solutions.size(); ++k) expect_mass_balance(solutions[k], "solution " + std::to_string(k));
    // The rows of the zone's junctions in the first solution: number and
    // a demand of 0, nothing more.
    const auto tables = positions_starting(r.report, "  JUNCTION NUMBER");
    ASSERT_FALSE(tables.empty());
    Lines rows;
    for (std::size_t i = tables[0] + 1; i < r.report.size() && !r.report[i].empty() && rows.size() < 3; ++i)
        if (r.report[i].find_first_not_of(' ') != std::string::npos) rows.push_back(r.report[i]);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "         1               .00");
    EXPECT_EQ(rows[1], "         2               .00");
}

// The pump zone of junctions 1 and 2 and the main of junction 3 (fed from
// a reservoir at 150 ft) are joined by a check valve from 3 to 2, held
// closed while the pump runs. The switch stops the pump at the first
// solution; in the repeated solution the zone's only links to a fixed
// grade are the stopped pump and the closed valve. The valve opens as soon
// as the head across it turns forward, so the zone is fed through it.
TEST(WholeRun, ZoneCutOffByItsSwitchIsFedThroughItsClosedCheckValve) {
    Lines d = {control(1, 4, 3), "PUMP ZONE BEHIND A CHECK VALVE", "", ""};
    append(d, {pipe(0, 0, 1, 100, 12, 120, 20, 100), pipe(0, 1, 2, 1000, 12, 120),
               pipe(0, 0, 3, 1000, 12, 120, 0, 150), pipe(1, 3, 2, 500, 8, 120)});
    append(d, {junction(0, 50, 1), junction(1.0, 40, 2), junction(0.5, 40, 3), "", ""});
    d.push_back(format("%10.4f%10.4f%5d%5d%5d", 1.0, 1.0, 0, 0, 1));
    d.push_back(format("%5d%5d%5d%10.3f%10.3f", 1, 2, 1, 130.0, 60.0));
    d.push_back(simulation(-2));
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0) << tail_of(r);
    EXPECT_EQ(solution_times(r.console), (std::vector<double>{0, 0, 1}));
    const auto solutions = printed_solutions(r.report);
    ASSERT_EQ(solutions.size(), 3u) << tail_of(r);
    for (std::size_t k = 0; k < solutions.size(); ++k) expect_mass_balance(solutions[k], "solution " + std::to_string(k));
    // While the pump runs the valve is closed; then it carries the zone's demand.
    auto valve_flow = [](const PrintedSolution& s) {
        for (const auto& p : s.pipes)
            if (p[0] == 3 && p[1] == 2) return p[2];
        return 0.0;
    };
    EXPECT_EQ(valve_flow(solutions[0]), 0.0);
    EXPECT_NEAR(valve_flow(solutions[1]), 1.0, 0.011);
    EXPECT_NEAR(valve_flow(solutions[2]), 1.0, 0.011);
}

// The pump fills a wide tank and is to stop when the grade at the tank's
// junction reaches 125 ft, some 0.4 h into the first hour; the tank's pipe
// loses no head, so that grade is the tank's level. Without the
// switch timing column the switch acts on the solution at 1 h; with it the
// step ends just after the grade reaches 125 ft and the switch acts there:
// that time is solved again with the pump stopped.
TEST(WholeRun, SwitchTimingEndsTheStepWhereTheTankLevelReachesTheSwitchingGrade) {
    PumpAndTankZone zone;
    zone.max = 200;
    zone.diameter = 40;
    zone.close = 125;
    zone.reopen = 110;
    zone.duration = 3;
    zone.tank_pipe_length = 0;
    const RunResult plain = run_program_on(zone.data());
    zone.switch_timing = "    1";
    const RunResult timed = run_program_on(zone.data());
    REQUIRE_WHOLE_CHAIN(timed);
    EXPECT_EQ(plain.status, 0) << tail_of(plain);
    EXPECT_EQ(timed.status, 0) << tail_of(timed);
    EXPECT_EQ(count_starting(plain.report, " SWITCHES AT TANK JUNCTIONS ACT AT THE MOMENT"), 0);
    EXPECT_EQ(count_starting(timed.report, " SWITCHES AT TANK JUNCTIONS ACT AT THE MOMENT"), 1);
    const std::vector<double> plain_times = solution_times(plain.console);
    EXPECT_EQ(plain_times, (std::vector<double>{0, 1, 1, 2, 3}));

    const std::vector<double> times = solution_times(timed.console);
    ASSERT_EQ(times.size(), 6u) << tail_of(timed);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_EQ(times[1], times[2]) << "the switching moment is solved twice";
    EXPECT_EQ((std::vector<double>(times.begin() + 3, times.end())), (std::vector<double>{1, 2, 3}));
    // The moment the grade reaches 125 ft at the rate of the first step
    // (its tank inflow over the plan area), and a thousandth of the period.
    const auto reports = tank_reports(timed.report, 1);
    const std::vector<double> grades = printed_grades(timed.report, 2);
    ASSERT_EQ(reports.size(), 5u);
    ASSERT_EQ(grades.size(), 6u);
    const double rate = reports[0][0].net_flow * 3600.0 / (0.7854 * 40.0 * 40.0);
    EXPECT_NEAR(times[1], (125.0 - grades[0]) / rate + 0.001, 0.002);
    EXPECT_GE(grades[1], 125.0);
    EXPECT_LT(grades[1], 125.05);
    EXPECT_EQ(count_starting(timed.report, " GRADE ="), 1);
    // From the switching moment on the tank alone feeds the zone.
    for (std::size_t k = 1; k < reports.size(); ++k) EXPECT_NEAR(reports[k][0].net_flow, -1.0, 0.011) << k;
    const auto solutions = printed_solutions(timed.report);
    for (std::size_t k = 0; k < solutions.size(); ++k) expect_mass_balance(solutions[k], "solution " + std::to_string(k));
}

// A tank of a few inches across at junction 2, on a pipe without head
// loss, fills from the pump within a margin step, and drains as fast to
// the reservoir at 90 ft on pipe 4 once the pump stops; the timed switch
// there stops the pump at 124 ft and starts it again below 100 ft, so
// every step ends at a switching moment. The period would take a
// thousand sub-steps and the data set four thousand reports; it ends at
// once on the excessive changes, after the eight solutions of a period
// and two for each of the two moments (stop, start) its one switch may
// have.
TEST(WholeRun, SwitchChatteringOnATinyTankEndsThePeriodOnExcessiveChanges) {
    Lines d = {control(1, 4, 2), "SWITCH CHATTERING ON A TINY TANK", "", ""};
    append(d, {pipe(0, 0, 1, 100, 12, 120, 20, 100), pipe(0, 1, 2, 1000, 12, 120),
               pipe(0, 2, 0, 0, 12, 120, 0, 120), pipe(0, 2, 0, 2000, 12, 120, 0, 90)});
    append(d, {junction(0, 50, 1), junction(1.0, 40, 2), "", ""});
    d.push_back(format("%10.4f%10.4f%5d%5d%5d%5d", 4.0, 1.0, 1, 0, 1, 1));
    d.push_back(tank(3, 125, 50, 0.2));
    d.push_back(format("%5d%5d%5d%10.3f%10.3f", 1, 2, 1, 124.0, 100.0));
    d.push_back(simulation(-2));
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(printed_solutions(r.report).size(), 12u) << tail_of(r);
    EXPECT_GE(count_starting(r.report, " GRADE ="), 2) << "the switch acted both ways";
    const Lines end(r.report.end() - 3, r.report.end());
    EXPECT_EQ(end, (Lines{"RUN TERMINATION DUE TO EXCESSIVE CHANGES DURING THIS TIME PERIOD", "", ERROR_LINE}));
    for (double t : solution_times(r.console)) EXPECT_LT(t, 1.0) << "within the first period";
}

// A curve pump (shutoff 30 ft) lifts from a reservoir at 100 ft into a zone
// that a tank at 140 ft holds above its reach: the check-valve rule keeps
// the pump line closed until the tank, which feeds the zone's demand, has
// drained below about 130 ft; then the pump runs. Its switch (stop at 150
// ft, restart below 60 ft) is never reached and must not act: taking the
// check valve's closing for its own, it used to switch at every solution,
// in turn to its restarting grade, where it stopped the pump at once.
TEST(WholeRun, PumpLineClosedByItsCheckValveDoesNotTurnItsSwitch) {
    Lines d = {control(1, 3, 2), "PUMP HELD SHUT BY A TANK", "", ""};
    append(d, {pipe(0, 0, 1, 100, 12, 120, -1, 100), format("%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f", 30.0, 0.0, 25.0, 1.0, 15.0, 3.0),
               pipe(0, 1, 2, 1000, 12, 120), pipe(0, 2, 0, 50, 12, 120, 0, 140)});
    append(d, {junction(0, 50, 1), junction(1.0, 40, 2), "", ""});
    d.push_back(format("%10.4f%10.4f%5d%5d%5d", 8.0, 1.0, 1, 0, 1));
    d.push_back(tank(3, 145, 50, 20));
    d.push_back(format("%5d%5d%5d%10.3f%10.3f", 1, 2, 1, 150.0, 60.0));
    d.push_back(simulation(-2));
    const RunResult r = run_program_on(d);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0) << tail_of(r);
    EXPECT_EQ(count_starting(r.report, " GRADE ="), 0) << tail_of(r);
    const auto solutions = printed_solutions(r.report);
    ASSERT_EQ(solutions.size(), 9u) << tail_of(r);
    auto pump_flow = [](const PrintedSolution& s) {
        for (const auto& p : s.pipes)
            if (p[0] == 0 && p[1] == 1) return p[2];
        return 0.0;
    };
    EXPECT_EQ(pump_flow(solutions.front()), 0.0) << "held shut by the tank";
    EXPECT_GT(pump_flow(solutions.back()), 0.0) << "running once the tank has drained";
    for (std::size_t k = 0; k < solutions.size(); ++k) expect_mass_balance(solutions[k], "solution " + std::to_string(k));
}

// A regular run of three simulations on a looped network with two
// reservoirs; the change sets between them hold every kind of record.
Lines regular_run(int stop, int skip, double last_code) {
    Lines d = {control(0, 5, 3, stop), "FIRST TITLE", "", ""};
    append(d, {pipe(0, 0, 10, 1000, 12, 120, 0, 150), pipe(0, 10, 20, 1000, 10, 120),
               pipe(0, 20, 30, 1000, 8, 120), pipe(0, 10, 30, 1500, 8, 120),
               pipe(0, 30, 0, 500, 8, 120, 0, 130)});
    append(d, {junction(1.0, 50, 10), junction(0.5, 40, 20), junction(0.8, 45, 30), ""});
    d.push_back(format("%5d%5d%5d%5d%5d%5d", 0, 0, 0, 0, 0, skip));
    d.push_back(simulation(0, 1, 1, 3, 1, 1.5));
    append(d, {"SECOND TITLE", "", "", "   20      2.00", "    4", "   -1     1.100", "    5   135.000",
               "    3     0.000", "0   20   30   1000.00    10.00  110.0000     0.000     0.000"});
    d.push_back(simulation(0, 0, 1));
    d.push_back("    4");
    d.push_back(simulation(last_code));
    return d;
}

const Lines CHANGE_HEADING = {"", "", "", "", " A SUMMARY OF CONDITIONS SPECIFIED FOR THE NEXT SIMULATION FOLLOWS", ""};

// Demands printed in the junction table of each solution, by junction.
std::vector<std::vector<double>> printed_demands(const Lines& report) {
    std::vector<std::vector<double>> all;
    for (std::size_t at : positions_starting(report, "  JUNCTION NUMBER")) {
        std::vector<double> one;
        for (std::size_t i = at + 1; i < report.size() && one.size() < 3; ++i)
            one.push_back(std::stod(report[i].substr(15, 15)));
        all.push_back(one);
    }
    return all;
}

TEST(WholeRun, RegularRunThroughChangeSetsOfEveryKind) {
    const RunResult r = run_program_on(regular_run(0, 0, -2));
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(positions_starting(r.console, "Regular Simulation - Case ="),
              (std::vector<std::size_t>{
                  positions_starting(r.console, "Regular Simulation - Case =   1")[0],
                  positions_starting(r.console, "Regular Simulation - Case =   2")[0],
                  positions_starting(r.console, "Regular Simulation - Case =   3")[0]}));
    const auto results = positions_starting(r.report, RESULTS_LINE);
    const auto sets = positions_starting(r.report, CHANGE_HEADING[4]);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_EQ(sets.size(), 2u);
    // Each change set is echoed after the report of the simulation before
    // it, and the next solution follows its last line.
    Lines first(r.report.begin() + long(sets[0]) - 4, r.report.begin() + long(results[1]) - 2);
    Lines expected = CHANGE_HEADING;
    append(expected, {"", " THE DEMANDS ARE CHANGED FROM ORIGINAL VALUES BY A FACTOR =   1.50", "",
                      " THE FOLLOWING SPECIFIC DEMAND CHANGES ARE MADE :", " JUNCTION NUMBER       DEMAND",
                      "        20              2.00", " LINE    4 IS CLOSED", "",
                      " THE FOLLOWING CHANGES IN PIPE DATA ARE SPECIFIED", "",
                      " ALL PIPE ROUGHNESS VALUES ARE CHANGED BY A FACTOR =   1.10", "",
                      " FOR PIPE NUMBER   5 THE VALUE OF THE FIXED GRADE IS CHANGED TO  135.0", "", "",
                      "    PIPE NO. NODE NOS. LENGTH  DIAMETER  ROUGHNESS  MINOR LOSS K  FIXED GRADE",
                      "      3     20   30     1000.0    10.0      110.0         .00          .00"});
    EXPECT_EQ(first, expected);
    Lines second(r.report.begin() + long(sets[1]) - 4, r.report.begin() + long(results[2]) - 2);
    expected = CHANGE_HEADING;
    expected.push_back(" LINE    4 IS OPEN");
    EXPECT_EQ(second, expected);
    // The factor scales the base demands, the specific change overrides it
    // for one simulation, and the next change set restores the base.
    const auto demands = printed_demands(r.report);
    ASSERT_EQ(demands.size(), 3u);
    EXPECT_EQ(demands[0], (std::vector<double>{1.0, 0.5, 0.8}));
    EXPECT_EQ(demands[1], (std::vector<double>{1.5, 2.0, 1.2}));
    EXPECT_EQ(demands[2], (std::vector<double>{1.0, 0.5, 0.8}));
    // The new title is printed with the next report.
    EXPECT_EQ(count_starting(r.report, " SECOND TITLE"), 1);
}

TEST(WholeRun, StoppedDataSetAndSkippedSimulationsStillReadTheirChangeSets) {
    Lines data = regular_run(1, 0, -1);
    append(data, regular_run(0, 2, -2));
    const RunResult r = run_program_on(data);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(count_starting(r.report, RESULTS_LINE), 1);
    EXPECT_EQ(count_starting(r.report, CHANGE_HEADING[4]), 4);
    EXPECT_EQ(count_starting(r.console, "Regular Simulation - Case ="), 1);
    EXPECT_EQ(count_starting(r.console, "Regular Simulation - Case =   3"), 1);
    EXPECT_EQ(r.console.back(), "***** HYDRAN COMPLETED *****");
    // The one analysed simulation has the demands of the base again.
    const auto demands = printed_demands(r.report);
    ASSERT_EQ(demands.size(), 1u);
    EXPECT_EQ(demands[0], (std::vector<double>{1.0, 0.5, 0.8}));
}


// The run sequence on the data lines with solver work storage of the
// test's own, so that its count of refactorisation fallbacks can be read.
RunResult run_counting_fallbacks(const Lines& data, int& fallbacks) {
    test::RunFiles files;
    RunResult r;
    FileUnits io;
    if (!files.open(io, data)) return r;
    auto model = std::make_unique<Model>();
    auto work = make_solver_work();
    bool data_error = false;
    RunEnd::Kind end = RunEnd::Completion;
    try {
        run_data_sets(*model, io, *work, data_error);
    } catch (const RunEnd& e) {
        end = e.kind;
    }
    r.status = end == RunEnd::Completion && !data_error ? 0 : 1;
    r.report = files.report(io);
    r.console = files.console();
    fallbacks = work->refactor_fallbacks;
    return r;
}

// A looped network whose check valve (pipe 5, from a reservoir at 150 ft)
// closes in the first simulation, then change sets of full pipe records:
// the valve given again as a check valve (its type stays, but it is open
// again), pipe 4 closed by its type code, pipe 4 opened again. Every
// change of the closed set must reach the trials through topology_changed:
// on this small, well conditioned network a refactorisation on the stored
// pattern never fails, so any fallback to a fresh analysis means that a
// pattern change went unannounced (the fallback would hide it otherwise).
TEST(WholeRun, FullPipeRecordsAnnounceEveryChangeOfTheClosedLines) {
    const std::string full_pipe = "    %d     0.000";
    Lines data = {control(0, 5, 3), "CHECK VALVE AND CLOSED LINE CHANGED BY FULL RECORDS", "", ""};
    append(data, {pipe(0, 0, 1, 1000, 12, 120, 0, 200), pipe(0, 1, 2, 800, 9.6, 110),
                  pipe(0, 2, 3, 800, 9.6, 110), pipe(0, 1, 3, 1000, 7.2, 110),
                  pipe(1, 0, 3, 500, 6, 120, 0, 150)});
    append(data, {junction(0, 0, 1), junction(1.0, 0, 2), junction(1.5, 0, 3), "", ""});
    append(data, {simulation(0, 0, 0, 1), format(full_pipe.c_str(), 5), pipe(1, 0, 3, 500, 6, 120),
                  simulation(0, 0, 0, 1), format(full_pipe.c_str(), 4), pipe(2, 1, 3, 1000, 7.2, 110),
                  simulation(0, 0, 0, 1), format(full_pipe.c_str(), 4), pipe(0, 1, 3, 1000, 7.2, 110),
                  simulation(-2)});
    int fallbacks = -1;
    const RunResult r = run_counting_fallbacks(data, fallbacks);
    REQUIRE_WHOLE_CHAIN(r);
    EXPECT_EQ(r.status, 0) << tail_of(r);
    EXPECT_EQ(count_starting(r.report, RESULTS_LINE), 4) << tail_of(r);
    // The valve closes in the first simulation and again after the change
    // set has opened it.
    EXPECT_EQ(count_starting(r.console, "*** CHECK VALVE IN PIPE NO.     5 HAS CLOSED"), 2) << tail_of(r);
    EXPECT_EQ(fallbacks, 0);
}

}  // namespace
}  // namespace hydran
