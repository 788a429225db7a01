// A junction's demand raised over a time window of an EPS: the run equals
// the card set whose change sets raise the demand at the window's start and
// put it back at its end, written out by hand here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Error;
using hydran::Network;
using hydran::Results;
using hydran::RunOptions;
using hydran::testing::example_text;
using hydran::testing::expect_same_results;
using hydran::testing::with_line;

constexpr double HOUR = 3600.0;
const RunOptions WHOLE_RUN{.eps = true};

// town_eps.dat scales every demand by the factor of each change set, every
// two hours; junction 22's own demand is 200 GPM.
struct Window {
    const char* what;
    double from, to;  // hours
    // The simulation records of town_eps that say the same: each line that
    // starts with the first string, replaced by the second.
    std::vector<std::pair<std::string, std::string>> records;
};

const std::vector<Window>& windows() {
    static const std::vector<Window> all = {
        {"on period ends, over a change of factor", 4, 8,
         {{"    4.0000", "    4.0000    1    0    0    0     1.400      .000    0\n   22    780.00"},
          {"    6.0000", "    6.0000    1    0    0    0     1.600      .000    0\n   22    820.00"}}},
        {"starting and ending within periods", 4.5, 5.25,
         {{"    4.0000", "    4.0000    0    0    0    0     1.400      .000    0\n"
                         "    4.5000    1    0    0    0     1.400      .000    0\n   22    780.00\n"
                         "    5.2500    0    0    0    0     1.400      .000    0"}}},
    };
    return all;
}

void PrintTo(const Window& w, std::ostream* os) { *os << w.what; }

class DemandWindow : public ::testing::TestWithParam<Window> {};

TEST_P(DemandWindow, RunsAsTheChangeSetsThatRaiseAndRestoreTheDemand) {
    const Window& w = GetParam();
    std::string cards = example_text("town_eps.dat");
    for (const auto& [start, line] : w.records) cards = with_line(cards, start, line);
    const Results expected = Network::from_card_text(cards, "town_eps.dat").run(WHOLE_RUN);

    Network net = Network::from_card_file(hydran::testing::example_path("town_eps.dat").string());
    net.add_demand_window("22", 500.0, w.from * HOUR, w.to * HOUR);
    const Results r = net.run(WHOLE_RUN);

    ASSERT_EQ(r.times, expected.times) << "the steps end where the change sets' do";
    const int j = net.junction_index("22");
    int raised = 0;
    for (std::size_t t = 0; t < r.times.size(); ++t) {
        SCOPED_TRACE(r.times[t] / HOUR);
        if (r.times[t] >= w.from * HOUR && r.times[t] < w.to * HOUR) ++raised;
        EXPECT_NEAR(r.junction_demand.at(t, j), expected.junction_demand.at(t, j), 1e-3);
        for (int k = 0; k < net.junction_count(); ++k)
            EXPECT_NEAR(r.junction_pressure.at(t, k), expected.junction_pressure.at(t, k), 1e-3);
        for (int k = 0; k < net.tank_count(); ++k) EXPECT_NEAR(r.tank_level.at(t, k), expected.tank_level.at(t, k), 1e-3);
    }
    EXPECT_GE(raised, 2) << "solutions within the window";
}

INSTANTIATE_TEST_SUITE_P(TownEps, DemandWindow, ::testing::ValuesIn(windows()),
                         [](const auto& info) { return info.index == 0 ? "OnPeriodEnds" : "WithinPeriods"; });

// Two windows at one junction add up where they overlap and each ends on
// its own; the first solution of the run (time 0) takes a window from 0.
TEST(DemandWindows, AddUpAndEndEachOnItsOwn) {
    Network net = Network::from_card_file(hydran::testing::example_path("town_eps.dat").string());
    net.add_demand_window("22", 100.0, 0, 5 * HOUR);
    net.add_demand_window("22", 50.0, 3 * HOUR, 7 * HOUR);
    const Results r = net.run(WHOLE_RUN);
    const Network plain = Network::from_card_file(hydran::testing::example_path("town_eps.dat").string());
    const Results base = plain.run(WHOLE_RUN);
    const int j = net.junction_index("22");
    // The switches of the data set may act at other times with other
    // demands: each solution is compared with the plain run's at its time.
    for (std::size_t t = 0; t < r.times.size(); ++t) {
        const double h = r.times[t] / HOUR;
        const auto at = std::find(base.times.begin(), base.times.end(), r.times[t]);
        ASSERT_NE(at, base.times.end()) << "no step of the plain run ends at " << h;
        const double extra = (h < 5 ? 100.0 : 0.0) + (h >= 3 && h < 7 ? 50.0 : 0.0);
        EXPECT_NEAR(r.junction_demand.at(t, j) - base.junction_demand.at(std::size_t(at - base.times.begin()), j),
                    extra, 1e-3)
            << h;
    }
    // The first solution alone, and the fast path's, are that of the run.
    EXPECT_EQ(net.run().junction_demand.at(0, j), r.junction_demand.at(0, j));
    EXPECT_EQ(net.solve_steady().junction_demand[std::size_t(j)], r.junction_demand.at(0, j));
    EXPECT_NEAR(net.solve_steady().junction_pressure[std::size_t(j)], r.junction_pressure.at(0, j), 0.01);
}

TEST(DemandWindows, ClearedOrRefusedLeaveTheRunAsItWas) {
    const std::string path = hydran::testing::example_path("town_eps.dat").string();
    const Results plain = Network::from_card_file(path).run(WHOLE_RUN);

    Network net = Network::from_card_file(path);
    net.add_demand_window("22", 500.0, 4 * HOUR, 8 * HOUR);
    Network copy = net;
    net.clear_demand_windows();
    expect_same_results(net.run(WHOLE_RUN), plain, "windows cleared");
    EXPECT_NE(copy.run(WHOLE_RUN).junction_pressure.values, plain.junction_pressure.values) << "the copy keeps its own";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refused {
        const char* what;
        double extra, from, to;
    };
    for (const Refused& c : {Refused{"a negative start", 500, -1, HOUR}, Refused{"an empty window", 500, HOUR, HOUR},
                             Refused{"an end before the start", 500, 2 * HOUR, HOUR},
                             Refused{"an endless window", 500, 0, std::numeric_limits<double>::infinity()},
                             Refused{"a start that is no number", 500, nan, HOUR},
                             Refused{"an extra that is no number", nan, 0, HOUR},
                             Refused{"an extra past a float", 1e300, 0, HOUR}}) {
        EXPECT_THROW(net.add_demand_window("22", c.extra, c.from, c.to), Error) << c.what;
    }
    EXPECT_THROW(net.add_demand_window("no such junction", 500, 0, HOUR), Error);
    EXPECT_THROW(net.add_demand_window(net.junction_count(), 500, 0, HOUR), Error);
    expect_same_results(net.run(WHOLE_RUN), plain, "windows refused");

    Network steady = Network::from_card_text(example_text("town.dat"), "town.dat");
    try {
        steady.add_demand_window("22", 500, 0, HOUR);
        ADD_FAILURE() << "a window on a regular run";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "a demand over a time window needs an extended period simulation");
    }
}

}  // namespace
