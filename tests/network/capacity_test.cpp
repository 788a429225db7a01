// The tables are sized from each data set, so networks at and just past
// each capacity of the former fixed tables are read and solved; what is
// left are the limits of the card format. Runs that adversarial input
// would keep going end by the limits of a data set. The data files are
// generated here from the record layouts, not stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

const std::string RESULTS_LINE = " THE RESULTS ARE OBTAINED AFTER";
const std::string ERROR_LINE =
    " *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***";
const std::string COMPLETED = "***** HYDRAN COMPLETED *****";

// Control record "(I1,I4,7I5,2F10.6,F10.7,2I5)", CFS and Hazen-Williams.
std::string control(int eps, int pipes, int junctions, int numbering, int prvs = 0) {
    char s[96];
    std::snprintf(s, sizeof s, "%1d%4d%5d%5d%5d%5d%5d%5d%5d%10.6f%10.6f%10.7f%5d%5d\n", eps, 0,
                  pipes, junctions, prvs, 0, 1, 0, 0, 0.0, 0.0, 0.0, 0, numbering);
    return std::string(s) + "CAPACITY EDGE\n\n\n";
}

// Long pipe layout "(I1,I4,I5,2F10.2,F10.4,3F10.3,I10)".
std::string pipe(int node1, int node2, float pump = 0.0f, float grade = 0.0f, int number = 0,
                 int type = 0) {
    char s[96];
    std::snprintf(s, sizeof s, "%1d%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f%10d\n", type, node1,
                  node2, 100.0, 12.0, 100.0, 0.0, double(pump), double(grade), number);
    return s;
}

// Junction record "(2F10.3,12I5)" without the pipe list.
std::string junction(int node, float demand) {
    char s[64];
    std::snprintf(s, sizeof s, "%10.3f%10.3f%5d\n", double(demand), 10.0, node);
    return s;
}

// EPS record "(2F10.4,3I5)".
std::string eps_record(int tanks, int switches) {
    char s[64];
    std::snprintf(s, sizeof s, "%10.4f%10.4f%5d%5d%5d\n", 2.0, 1.0, tanks, 0, switches);
    return s;
}

// Tank record "(I5,4F10.2)".
std::string tank(int pipe_number) {
    char s[64];
    std::snprintf(s, sizeof s, "%5d%10.2f%10.2f%10.2f%10.2f\n", pipe_number, 120.0, 80.0, 50.0,
                  0.0);
    return s;
}

// Pressure-switch record "(3I5,2F10.3)": closed at or above a grade that
// is never reached, so that it never acts.
std::string pressure_switch(int pipe_number, int node) {
    char s[64];
    std::snprintf(s, sizeof s, "%5d%5d%5d%10.3f%10.3f\n", pipe_number, node, 1, 9999.0, 0.0);
    return s;
}

const std::string OPTION_RECORD = "\n";
const std::string LAST_SIMULATION = "   -2.0000\n";

// A reservoir (grade 100) feeding junction 1, then a chain of junctions
// 1..n, each drawing a little; `pump` puts a power pump into every chain
// pipe.
std::string chain(int n, float pump = 0.0f) {
    std::string pipes = pipe(0, 1, 0.0f, 100.0f), junctions = junction(1, 0.001f);
    for (int k = 2; k <= n; ++k) {
        pipes += pipe(k - 1, k, pump);
        junctions += junction(k, 0.001f);
    }
    return control(0, n, n, 0) + pipes + junctions + "\n" + OPTION_RECORD + LAST_SIMULATION;
}

// A looped grid of 23 x 23 junctions fed by a reservoir at its corner:
// its first `pipes` - 1 pipes (rows, then columns) and the reservoir pipe.
// About 470 loops, so the loop rows and the solver work at capacity too.
std::string grid(int pipes) {
    constexpr int SIDE = 23;
    auto node = [](int r, int c) { return r * SIDE + c + 1; };
    std::vector<std::pair<int, int>> ends;
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c + 1 < SIDE; ++c) ends.push_back({node(r, c), node(r, c + 1)});
    for (int r = 0; r + 1 < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c) ends.push_back({node(r, c), node(r + 1, c)});
    ends.resize(std::size_t(pipes - 1));
    std::set<int> nodes;
    std::string records = pipe(0, 1, 0.0f, 300.0f);
    for (auto [a, b] : ends) {
        records += pipe(a, b);
        nodes.insert(a);
        nodes.insert(b);
    }
    for (int n : nodes) records += junction(n, 0.01f);
    return control(0, pipes, int(nodes.size()), 0) + records + "\n" + OPTION_RECORD +
           LAST_SIMULATION;
}

// Junction 1 fed by a reservoir and feeding `branches` dead ends.
std::string star(int branches) {
    std::string pipes = pipe(0, 1, 0.0f, 100.0f), junctions = junction(1, 0.0f);
    for (int k = 2; k <= branches + 1; ++k) {
        pipes += pipe(1, k);
        junctions += junction(k, 0.01f);
    }
    return control(0, branches + 1, branches + 1, 0) + pipes + junctions + "\n" + OPTION_RECORD +
           LAST_SIMULATION;
}

// A chain of n junctions with a fixed grade node at every junction; as
// tanks (EPS) when `tanks` is set.
std::string fixed_grades(int n, bool tanks) {
    std::string pipes, junctions;
    for (int k = 1; k <= n; ++k) {
        pipes += pipe(0, k, 0.0f, 100.0f + 0.01f * float(k));
        junctions += junction(k, 0.01f);
    }
    for (int k = 2; k <= n; ++k) pipes += pipe(k - 1, k);
    std::string data = control(tanks ? 1 : 0, 2 * n - 1, n, 0) + pipes + junctions + "\n" +
                       OPTION_RECORD;
    if (tanks) {
        data += eps_record(n, 0);
        for (int k = 1; k <= n; ++k) data += tank(k);
    }
    return data + LAST_SIMULATION;
}

// An EPS of the chain with a pressure switch on each of `switches` chain
// pipes.
std::string switched_chain(int switches) {
    const int n = switches + 1;
    std::string pipes = pipe(0, 1, 0.0f, 100.0f), junctions = junction(1, 0.001f);
    for (int k = 2; k <= n; ++k) {
        pipes += pipe(k - 1, k);
        junctions += junction(k, 0.001f);
    }
    std::string data = control(1, n, n, 0) + pipes + junctions + "\n" + OPTION_RECORD +
                       eps_record(0, switches);
    for (int k = 2; k <= n; ++k) data += pressure_switch(k, k);
    return data + LAST_SIMULATION;
}

// Pipe numbers and node numbers read from the records: a reservoir pipe
// numbered `top` feeding node `top`, and pipe 5 from there to node 1.
std::string top_numbers(int pipe_number, int node) {
    return control(0, 2, 2, 1) + pipe(0, node, 0.0f, 100.0f, pipe_number) +
           pipe(node, 1, 0.0f, 0.0f, 5) + junction(1, 0.1f) + junction(node, 0.1f) + "\n" +
           OPTION_RECORD + LAST_SIMULATION;
}

// A node number that fits only the five columns of a second node: a
// reservoir pipe numbered 3 feeding node 1, and pipe 5 from there to
// node `node`.
std::string high_node(int node) {
    return control(0, 2, 2, 1) + pipe(0, 1, 0.0f, 100.0f, 3) + pipe(1, node, 0.0f, 0.0f, 5) +
           junction(1, 0.1f) + junction(node, 0.1f) + "\n" + OPTION_RECORD + LAST_SIMULATION;
}

// An EPS of `periods` hourly periods (times 0 .. periods - 1) of a
// two-junction chain.
std::string hourly_periods(int periods) {
    std::string data = chain(2);
    data = data.substr(0, data.size() - LAST_SIMULATION.size());
    data[0] = '1';  // EPS
    char rec[64];
    std::snprintf(rec, sizeof rec, "%10.4f%10.4f%5d%5d%5d\n", double(periods - 1), 1.0, 0, 0, 0);
    return data + rec + LAST_SIMULATION;
}

// `n` regular simulations of a two-junction chain: each simulation
// record but the last announces a (here empty) change set and the next
// simulation.
std::string regular_simulations(int n) {
    std::string data = chain(2);
    data = data.substr(0, data.size() - LAST_SIMULATION.size());
    for (int k = 1; k < n; ++k) data += "    1.0000\n";
    return data + LAST_SIMULATION;
}

// Junction 1 fed by a reservoir and feeding `n` junctions, each through
// a PRV line of its own and a closed line beside it (which joins the
// zones for the connectivity check).
std::string prv_zones(int n) {
    std::string prvs, pipes = pipe(0, 1, 0.0f, 100.0f), junctions = junction(1, 0.0f);
    for (int k = 1; k <= n; ++k) {
        char rec[32];
        std::snprintf(rec, sizeof rec, "%5d%5d%10.3f", 1, 2 * k, 90.0);
        prvs += rec;
        if (k % 4 == 0 || k == n) prvs += "\n";
        pipes += pipe(1, k + 1);                                // pipe 2k: the PRV line
        pipes += pipe(1, k + 1, 0.0f, 0.0f, 0, 2);             // pipe 2k + 1: closed
        junctions += junction(k + 1, 0.01f);
    }
    std::string data = control(0, 2 * n + 1, n + 1, 0, n);
    // The PRV records follow the title.
    return data + prvs + pipes + junctions + "\n" + OPTION_RECORD + LAST_SIMULATION;
}

struct EdgeCase {
    const char* name;
    std::function<std::string()> at_capacity;
    std::function<std::string()> beyond;
    const char* beyond_line;  // the report line of the case beyond, or the error line
};

// At each capacity of the former fixed tables, and one past it; the
// report line the former tables gave one past it (now never written).
const EdgeCase CASES[] = {
    {"1000 pipes and junctions", [] { return chain(1000); }, [] { return chain(1001); },
     " *** CAPACITY EXCEEDED - NUMBER OF PIPES                    LIMIT =  1000  FOUND =  1001 ***"},
    {"1000 pipes in loops", [] { return grid(1000); }, [] { return grid(1001); },
     " *** CAPACITY EXCEEDED - NUMBER OF PIPES                    LIMIT =  1000  FOUND =  1001 ***"},
    {"1000 junctions", [] { return chain(1000); }, [] { return fixed_grades(1001, false); },
     " *** CAPACITY EXCEEDED - NUMBER OF JUNCTIONS                LIMIT =  1000  FOUND =  1001 ***"},
    {"13 pipes at a junction", [] { return star(12); }, [] { return star(13); },
     " *** CAPACITY EXCEEDED - NUMBER OF PIPES AT A JUNCTION      LIMIT =    13  FOUND =    14 ***"},
    {"80 fixed grade nodes", [] { return fixed_grades(80, false); },
     [] { return fixed_grades(81, false); },
     " *** CAPACITY EXCEEDED - NUMBER OF FIXED GRADE NODES        LIMIT =    80  FOUND =    81 ***"},
    {"50 pumps", [] { return chain(51, 0.001f); }, [] { return chain(52, 0.001f); },
     " *** CAPACITY EXCEEDED - NUMBER OF PUMPS                    LIMIT =    50  FOUND =    51 ***"},
    {"50 tanks", [] { return fixed_grades(50, true); }, [] { return fixed_grades(51, true); },
     " *** CAPACITY EXCEEDED - NUMBER OF TANKS                    LIMIT =    50  FOUND =    51 ***"},
    {"40 switches", [] { return switched_chain(40); }, [] { return switched_chain(41); },
     " *** CAPACITY EXCEEDED - NUMBER OF SWITCHES                 LIMIT =    40  FOUND =    41 ***"},
    {"pipe number 1999", [] { return top_numbers(1999, 7); }, [] { return top_numbers(2000, 7); },
     ERROR_LINE.c_str()},
    {"node number 1999", [] { return top_numbers(3, 1999); }, [] { return top_numbers(3, 2000); },
     ERROR_LINE.c_str()},
    {"100 periods", [] { return hourly_periods(100); }, [] { return hourly_periods(101); },
     ERROR_LINE.c_str()},
    {"100 simulations", [] { return regular_simulations(100); },
     [] { return regular_simulations(101); }, ERROR_LINE.c_str()},
    {"80 PRVs", [] { return prv_zones(80); }, [] { return prv_zones(81); },
     " *** CAPACITY EXCEEDED - NUMBER OF PRVS                     LIMIT =    80  FOUND =    81 ***"},
};

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(CapacityEdges, AtEachCapacityTheNetworkIsReadAndSolved) {
    for (const EdgeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        dir.write("in.dat", c.at_capacity());
        ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
        const std::string report = dir.read("rep.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(report.find(RESULTS_LINE), std::string::npos);
        EXPECT_EQ(report.find("CAPACITY EXCEEDED"), std::string::npos);
        EXPECT_EQ(report.find(ERROR_LINE), std::string::npos);
        EXPECT_NE(r.err.find(COMPLETED), std::string::npos);
    }
}

TEST(CapacityEdges, OnePastEachFormerCapacityIsReadAndSolved) {
    for (const EdgeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        dir.write("in.dat", c.beyond());
        ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
        const std::string report = dir.read("rep.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(report.find(RESULTS_LINE), std::string::npos);
        EXPECT_FALSE(has_line(report, c.beyond_line)) << report.substr(report.size() > 600 ? report.size() - 600 : 0);
        EXPECT_EQ(report.find("CAPACITY EXCEEDED"), std::string::npos);
        EXPECT_EQ(report.find(ERROR_LINE), std::string::npos);
        EXPECT_NE(r.err.find(COMPLETED), std::string::npos);
    }
}

// The limits that remain are those of the card format: a pipe number
// must fit the five-column fields that name pipes (99,999), and the
// periods of an EPS whose time does not move on end at the 101st.
TEST(CapacityEdges, TheFormatsLimitsRemain) {
    const struct {
        const char* name;
        std::string data;
        int status;
        int results;  // solutions reported
    } cases[] = {
        {"pipe number 99999", top_numbers(99999, 7), 0, 1},
        {"node number 99999", high_node(99999), 0, 1},
        {"pipe number 100000", top_numbers(100000, 7), 1, 0},
        {"101 hourly periods", hourly_periods(101), 0, 101},
        {"101 regular simulations", regular_simulations(101), 0, 101},
        {"288 periods", hourly_periods(289), 0, 289},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        dir.write("in.dat", c.data);
        ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
        const std::string report = dir.read("rep.txt");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(has_line(report, ERROR_LINE), c.status != 0);
        std::size_t results = 0;
        for (std::size_t at = report.find(RESULTS_LINE); at != std::string::npos;
             at = report.find(RESULTS_LINE, at + 1))
            ++results;
        EXPECT_EQ(results, std::size_t(c.results));
    }
}

// Endless input: every loop of the run sequence ends by a limit of its
// own, not by the end of the file.
TEST(Termination, EndlessChangeSetsAndDataSetsEnd) {
    auto repeated = [](const std::string& record, int times) {
        std::string s;
        for (int k = 0; k < times; ++k) s += record;
        return s;
    };
    // A one-junction data set as the chain builds it, without its first
    // simulation record; `period` adds an EPS record of 1000 hours with
    // that period.
    auto opening = [](float period, int stop) {
        std::string data = chain(1);
        data = data.substr(0, data.size() - LAST_SIMULATION.size());
        if (stop) data[21 - 1 + 4] = '1';  // stop_flag, columns 21-25
        if (period != 0.0f) {
            data[0] = '1';
            char rec[64];
            std::snprintf(rec, sizeof rec, "%10.4f%10.4f%5d%5d%5d\n", 1000.0, double(period), 0,
                          0, 0);
            data += rec;
        }
        return data;
    };
    std::string backwards;  // change times -3, -4, ... (-1 and -2 are codes)
    for (int k = 3; k < 300; ++k) {
        char rec[16];
        std::snprintf(rec, sizeof rec, "%10.4f\n", double(-k));
        backwards += rec;
    }
    const std::string one_data_set = opening(0.0f, 0) + "   -1.0000\n";
    const struct {
        const char* name;
        std::string data;
        std::string last_line;
        const char* console_line;  // shows which limit ended the run
    } cases[] = {
        // A change set after every simulation: every change set read asks
        // for one more simulation, and the end of the file ends it.
        {"regular run, change set after change set",
         opening(0.0f, 0) + repeated("    1.0000\n", 150),
         " *** END OF FILE ON UNIT 5 (in.dat) AFTER RECORD 158",
         "Regular Simulation - Case = 150\n *** END OF FILE ON UNIT 5 (in.dat) AFTER RECORD 158\n"},
        // Change sets that never move the time on, in a data set that is
        // only read (no solution is counted): the change time left behind
        // by the period ends it.
        {"EPS change times that stay at 0, stopped data set",
         opening(1.0f, 1) + repeated("    0.0000\n", 150), ERROR_LINE,
         // nothing solved, and the end comes right after the start
         " HYDRAULIC ANALYSIS PROCEEDING - SIMULATIONS CONTINUE UNTIL ACCURACY < .005\n\n"
         "***** HYDRAN COMPLETED *****\n"},
        // A negative period (not rejected) with change times that follow
        // the time backwards: the simulation count ends it.
        {"EPS running backwards", opening(-1.0f, 0) + backwards, ERROR_LINE,
         "EPS Simulation - Time = -99.00000\n"},
        // Data sets one after the other up to the end of the file.
        {"data set after data set", repeated(one_data_set, 300),
         " *** END OF FILE ON UNIT 5 (in.dat) AFTER RECORD 2700",
         " *** END OF FILE ON UNIT 5 (in.dat) AFTER RECORD 2700\n***** HYDRAN COMPLETED *****\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        dir.write("in.dat", c.data);
        ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(COMPLETED), std::string::npos);
        const std::string report = dir.read("rep.txt");
        EXPECT_NE(report.find(c.last_line + "\n"), std::string::npos)
            << report.substr(report.size() > 400 ? report.size() - 400 : 0);
        ASSERT_NE(*c.console_line, '\0');
        EXPECT_NE(r.err.find(c.console_line), std::string::npos) << r.err.substr(r.err.size() > 400 ? r.err.size() - 400 : 0);
        EXPECT_EQ(r.err.find("Regular Simulation - Case = 151"), std::string::npos);
        EXPECT_EQ(r.err.find("EPS Simulation - Time =-100.00000"), std::string::npos);
    }
}

}  // namespace
}  // namespace hydran::testing
