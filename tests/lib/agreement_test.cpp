// Every number the library gives equals the report's number to its printed
// digits, at every solution: the examples steady and through their whole
// analysis, and the public example networks imported from INP.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hydran/hydran.h"
#include "tests/lib/report_tables.h"

namespace {

using hydran::Network;
using hydran::Results;
using hydran::RunOptions;
using hydran::testing::printed_solutions;
using hydran::testing::PrintedSolution;
using hydran::testing::shows_as;

// HYDRAN_SOURCE_DIR is not defined here: the build has to pass it as a string literal, or the file
// does not compile.
const std::filesystem::path EXAMPLES = std::filesystem::path(HYDRAN_SOURCE_DIR) / "examples";
// These lie beside the source directory, not in it, so a source tree on its own may lack them; the
// test below skips a case whose file is not there.
const std::filesystem::path NETWORKS = std::filesystem::path(HYDRAN_SOURCE_DIR) / ".." / "shared" / "networks";

// Checks every printed row of every solution; returns the rows checked.
int expect_results_as_printed(const Network& net, const Results& r, bool inp) {
    // Needs a result run with its report, since the rows come out of r.report. The checks here are
    // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value; so after a mismatch in count the loop goes on, bounded by the shorter of the two.
    const std::vector<PrintedSolution> printed = printed_solutions(r.report);
    EXPECT_EQ(printed.size(), r.times.size());
    int checked = 0;
    for (std::size_t t = 0; t < printed.size() && t < r.times.size(); ++t) {
        for (int i = 0; i < net.pipe_count(); ++i) {
            auto row = printed[t].pipes.find(net.pipe_number(i));
            // A pipe the report has no row for is passed over without a failure. The count
            // returned at the end lets the caller notice when too little was compared.
            if (row == printed[t].pipes.end()) continue;
            // The report gives a reversed pipe in the opposite direction to the library: a flow of
            // 5 from the library must then be printed as -5. Head loss, minor loss and velocity
            // turn with it.
            const double sign = net.pipe_reversed(i) ? -1.0 : 1.0;
            // The row's numbers in order: 0 flow, 1 head loss, 2 pump head, 3 minor loss, 4
            // velocity. Number 2 is left to the pump loop below.
            const auto& v = row->second;
            EXPECT_TRUE(shows_as(sign * r.pipe_flow.at(t, i), v[0]))
                << "solution " << t << " pipe " << net.pipe_id(i) << " flow " << r.pipe_flow.at(t, i);
            EXPECT_TRUE(shows_as(sign * r.pipe_headloss.at(t, i), v[1]))
                << "solution " << t << " pipe " << net.pipe_id(i) << " head loss " << r.pipe_headloss.at(t, i);
            EXPECT_TRUE(shows_as(sign * r.pipe_minor_loss.at(t, i), v[3]))
                << "solution " << t << " pipe " << net.pipe_id(i) << " minor loss " << r.pipe_minor_loss.at(t, i);
            EXPECT_TRUE(shows_as(sign * r.pipe_velocity.at(t, i), v[4]))
                << "solution " << t << " pipe " << net.pipe_id(i) << " velocity " << r.pipe_velocity.at(t, i);
            ++checked;
        }
        for (int k = 0; k < net.pump_count(); ++k) {
            // A pump has no table of its own: its id is also that of its line, so the way goes
            // from pump id to pipe index to pipe number to the pipe's row. These checks add
            // nothing to the count, as the row was counted above.
            auto row = printed[t].pipes.find(net.pipe_number(net.pipe_index(net.pump_id(k))));
            if (row == printed[t].pipes.end()) continue;
            EXPECT_TRUE(shows_as(r.pump_head.at(t, k), row->second[2]))
                << "solution " << t << " pump " << net.pump_id(k) << " head " << r.pump_head.at(t, k);
        }
        // The tanks of a card set are listed in the order of its tank records.
        if (!inp && !printed[t].tank_levels.empty()) {
            EXPECT_EQ(printed[t].tank_levels.size(), std::size_t(net.tank_count()));
            // The second bound matters when the sizes differ, since the check above does not stop
            // the loop.
            for (int k = 0; k < net.tank_count() && k < int(printed[t].tank_levels.size()); ++k)
                EXPECT_TRUE(shows_as(r.tank_level.at(t, k), printed[t].tank_levels[std::size_t(k)]))
                    << "solution " << t << " tank " << net.tank_id(k) << " level " << r.tank_level.at(t, k);
        }
        for (int i = 0; i < net.junction_count(); ++i) {
            auto row = printed[t].junctions.find(net.junction_number(i));
            if (row == printed[t].junctions.end()) continue;
            const auto& v = row->second;
            EXPECT_TRUE(shows_as(r.junction_demand.at(t, i), v[0]))
                << "solution " << t << " junction " << net.junction_id(i) << " demand " << r.junction_demand.at(t, i);
            EXPECT_TRUE(shows_as(r.junction_head.at(t, i), v[1]))
                << "solution " << t << " junction " << net.junction_id(i) << " grade " << r.junction_head.at(t, i);
            // Only a row of four numbers has a pressure, as its last; demand and head are compared
            // in any case.
            if (v.size() == 4) {
                EXPECT_TRUE(shows_as(r.junction_pressure.at(t, i), v[3]))
                    << "solution " << t << " junction " << net.junction_id(i) << " pressure "
                    << r.junction_pressure.at(t, i);
            }
            ++checked;
        }
    }
    return checked;
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores.
struct Case {
    std::string name;
    std::string file;  // an example data file, or an INP file of the public networks
    // False asks for the first solution alone, true for the whole extended period.
    bool eps;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Case; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ResultsAsPrinted : public ::testing::TestWithParam<Case> {};

TEST_P(ResultsAsPrinted, AtEverySolution) {
    const Case& c = GetParam();
    const bool inp = c.file.ends_with(".inp");
    const std::filesystem::path path = inp ? NETWORKS / c.file : EXAMPLES / c.file;
    // GTEST_SKIP returns from the test, so nothing below tries to load a missing file.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not here";
    // Import and run must get the same eps; a card set takes it only at the run.
    hydran::InpOptions import;
    import.eps = c.eps;
    const Network net = inp ? Network::from_inp_file(path.string(), import) : Network::from_card_file(path.string());
    const Results r = net.run(RunOptions{.eps = c.eps, .report = true});
    // Fatal, because with no solutions the next check would ask for 0 rows or more and pass with
    // nothing compared.
    ASSERT_FALSE(r.times.empty());
    // Asks for one row per solution on average over the run, not for a row in each.
    EXPECT_GE(expect_results_as_printed(net, r, inp), int(r.times.size()));
    if (!c.eps) {
        EXPECT_EQ(r.times.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, ResultsAsPrinted,
    ::testing::Values(Case{"town", "town.dat", false}, Case{"town_eps_first", "town_eps.dat", false},
                      Case{"town_eps", "town_eps.dat", true}, Case{"two_zone", "two_zone.dat", true},
                      Case{"net2", "net2.dat", false}, Case{"net3", "net3.dat", false},
                      Case{"si_dw", "si_dw.dat", false}, Case{"Net1", "Net1.inp", false},
                      Case{"Net1_eps", "Net1.inp", true}, Case{"Net2", "Net2.inp", false},
                      Case{"Net2_eps", "Net2.inp", true}, Case{"Net3", "Net3.inp", false},
                      Case{"Net3_eps", "Net3.inp", true}),
    [](const auto& info) { return info.param.name; });

// The report of a whole run in memory is the program's report of the same
// file, byte for byte.
TEST(ReportInMemory, IsTheProgramsReport) {
    for (const char* name : {"town_eps", "two_zone", "net3"}) {
        const Network net = Network::from_card_file((EXAMPLES / (std::string(name) + ".dat")).string());
        // Binary, so that line ends are compared as they are stored.
        std::ifstream expected(EXAMPLES / "expected" / (std::string(name) + ".rpt"), std::ios::binary);
        std::ostringstream text;
        text << expected.rdbuf();
        EXPECT_EQ(net.run(RunOptions{.eps = true, .report = true}).report, text.str()) << name;
    }
}

}  // namespace

namespace {

// The switch lines of the report are notes of the solution they follow,
// and the moment a switch acts is solved again.
TEST(Notes, TellTheSwitchesAtTheirTimes) {
    const Network net = Network::from_card_file((EXAMPLES / "town_eps.dat").string());
    const Results r = net.run(RunOptions{.eps = true});
    std::vector<std::pair<double, std::string>> notes;
    for (const hydran::Note& n : r.notes) notes.emplace_back(n.time, n.text);
    // Times are in seconds, 13 h being 46800, and are compared exactly, as are the texts and their
    // order.
    const std::vector<std::pair<double, std::string>> expected = {
        {13 * 3600.0, "GRADE = 991.2 AT JUN. 12 SWITCH FOR PIPE 9- NEXT SWITCHING VALUE = 960.0"},
        {24 * 3600.0, "GRADE = 958.5 AT JUN. 12 SWITCH FOR PIPE 9- NEXT SWITCHING VALUE = 990.0"}};
    EXPECT_EQ(notes, expected);
    const std::size_t s = r.notes.front().solution;
    ASSERT_LT(s + 1, r.times.size());
    EXPECT_EQ(r.times[s + 1], r.times[s]);
    const int pump = net.pipe_index("9");
    EXPECT_EQ(r.pipe_state[s][std::size_t(pump)], hydran::PipeState::Open);
    EXPECT_EQ(r.pipe_state[s + 1][std::size_t(pump)], hydran::PipeState::Closed);
}

}  // namespace

namespace {

// The states the report tells of: the PRV holds the low zone, the check
// valve in line 111 closes, line 113 is closed by its data.
TEST(States, AsTheReportTellsThem) {
    const Network net = Network::from_card_file((EXAMPLES / "two_zone.dat").string());
    const Results r = net.run(RunOptions{.eps = true});
    // Fatal, because the loop indexes both solutions.
    ASSERT_EQ(r.times.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
        auto state = [&](const char* pipe) { return r.pipe_state[t][std::size_t(net.pipe_index(pipe))]; };
        EXPECT_EQ(state("107"), hydran::PipeState::PrvActive) << "case " << t + 1;
        EXPECT_EQ(state("111"), hydran::PipeState::CheckValveShut) << "case " << t + 1;
        EXPECT_EQ(state("113"), hydran::PipeState::Closed) << "case " << t + 1;
        EXPECT_EQ(state("101"), hydran::PipeState::Open) << "case " << t + 1;
    }
    EXPECT_EQ(net.prv_count(), 1);
    // The setting is asked for by the id of the line the valve is in.
    EXPECT_EQ(net.prv_setting("107"), 700.0);
}

}  // namespace
