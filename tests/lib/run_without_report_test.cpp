// A run that keeps no report starts from the data set as first read, found
// ready for its analysis once, and makes only the report records its notes
// come from; its solutions and notes are those of the run that reads the
// cards and writes the whole report, to the bit and to the letter: through
// switches, tanks that fill, PRVs, change sets, and changes made in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;
using hydran::PipeStatus;
using hydran::Results;
using hydran::RunOptions;
using hydran::testing::example_path;
using hydran::testing::example_text;
using hydran::testing::expect_same_results;
using hydran::testing::with_line;

const std::filesystem::path NETWORKS = std::filesystem::path(HYDRAN_SOURCE_DIR) / ".." / "shared" / "networks";

template <typename Call>
std::string error_of(Call call) {
    try {
        call();
    } catch (const hydran::Error& e) {
        return e.what();
    }
    return "(no error)";
}

void expect_same_run(const Results& fast, const Results& reported, const std::string& what) {
    expect_same_results(fast, reported, what);
    EXPECT_EQ(fast.simulations, reported.simulations) << what;
    EXPECT_EQ(fast.converged, reported.converged) << what;
    ASSERT_EQ(fast.notes.size(), reported.notes.size()) << what;
    for (std::size_t k = 0; k < fast.notes.size(); ++k) {
        EXPECT_EQ(fast.notes[k].text, reported.notes[k].text) << what << ", note " << k;
        EXPECT_EQ(fast.notes[k].solution, reported.notes[k].solution) << what << ", note " << k;
        EXPECT_EQ(fast.notes[k].time, reported.notes[k].time) << what << ", note " << k;
    }
    EXPECT_TRUE(fast.report.empty()) << what;
}

struct Case {
    std::string name;
    std::string file;  // an example, or an INP file of the shared networks (taken as an EPS)
    std::function<void(Network&)> change;
    // Texts that notes of the whole run show: what the case is there for.
    std::vector<std::string> notes_show;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    return {
        // The pump switched off at hour 13 and on again at hour 24; demand
        // factors from change sets every two hours.
        {"town_eps", "town_eps.dat", nullptr, {"GRADE = 991.2 AT JUN. 12", "GRADE = 958.5 AT JUN. 12"}},
        // The same after a demand and a window in memory, and with a pipe
        // closed: a line closed in memory leaves the topology to be found
        // again.
        {"town_eps_changed", "town_eps.dat",
         [](Network& net) {
             net.set_junction_demand("12", 400.0);
             net.add_demand_window("22", 500.0, 5 * 3600.0, 9 * 3600.0);
         },
         {"SWITCH FOR PIPE 9"}},
        {"town_eps_pipe_closed", "town_eps.dat", [](Network& net) { net.set_pipe_status("12", PipeStatus::Closed); },
         {"SWITCH FOR PIPE 9"}},
        // The pump stopped: the tank runs empty.
        {"town_eps_pump_closed", "town_eps.dat", [](Network& net) { net.set_pipe_status("9", PipeStatus::Closed); },
         {"SWITCH FOR PIPE 9"}},
        // A demand past what the pump's curve covers.
        {"town_eps_pump_out_of_range", "town_eps.dat", [](Network& net) { net.set_junction_demand("22", 6000.0); },
         {"THE PUMP IN LINE 9 IS OPERATING OUT OF RANGE", "950.00 950.00 - - EMPTY"}},
        // Two cases, the second read from change records; a PRV and a
        // check valve that closes.
        {"two_zone", "two_zone.dat", nullptr, {}},
        {"two_zone_prv_set_high", "two_zone.dat", [](Network& net) { net.set_prv_setting(0, 900.0); },
         {"CAN NOT MAINTAIN THE PRESSURE SET FOR THE PRV IN LINE 107"}},
        {"net3", "net3.dat", nullptr, {}},
        {"valves", "valves.dat", nullptr, {}},
        {"Net1_eps", "Net1.inp", nullptr, {"SWITCH FOR PIPE 9"}},
        {"Net3_eps", "Net3.inp", nullptr, {"SWITCH FOR PIPE 330", "SWITCH FOR PIPE 335"}},
    };
}

class RunWithoutReport : public ::testing::TestWithParam<Case> {};

TEST_P(RunWithoutReport, IsTheReportingRunNumberForNumberAndNoteForNote) {
    const Case& c = GetParam();
    const bool inp = c.file.ends_with(".inp");
    const std::filesystem::path path = inp ? NETWORKS / c.file : example_path(c.file);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not here";
    Network net = inp ? Network::from_inp_file(path.string(), hydran::InpOptions{.eps = true})
                      : Network::from_card_file(path.string());
    if (c.change) c.change(net);
    for (const bool eps : {false, true}) {
        const std::string what = c.name + (eps ? ", whole run" : ", first solution");
        const Results reported = net.run(RunOptions{.eps = eps, .report = true});
        // Twice: the second starts from what the first left kept.
        for (int repeat = 0; repeat < 2; ++repeat) expect_same_run(net.run(RunOptions{.eps = eps}), reported, what);
        if (!eps) continue;
        for (const std::string& shown : c.notes_show)
            EXPECT_TRUE(std::ranges::any_of(reported.notes,
                                            [&](const hydran::Note& n) { return n.text.find(shown) != std::string::npos; }))
                << what << ": no note shows '" << shown << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, RunWithoutReport, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A run that fails on its way says what the run of the cards says: here
// a change set whose demand factor is no number, a record that only the
// analysis reads (the network loads, and its first solution runs).
TEST(RunWithoutReport, FailsWithTheMessageOfTheCards) {
    const std::string cards =
        with_line(example_text("town_eps.dat"), "   10.0000", "   10.0000    0    0    0    0     1.2x0      .000    0");
    const Network net = Network::from_card_text(cards, "town_eps.dat");
    EXPECT_NO_THROW(net.run());
    const std::string reported = error_of([&] { net.run(RunOptions{.eps = true, .report = true}); });
    EXPECT_NE(reported.find("RECORD 35"), std::string::npos) << reported;
    EXPECT_EQ(error_of([&] { net.run(RunOptions{.eps = true}); }), reported);
}

}  // namespace
