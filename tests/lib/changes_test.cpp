// Changes made in memory: a loop of changes, each followed by a run,
// equals fresh runs of the card sets with the same records changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;
using hydran::PipeStatus;
using hydran::RunOptions;
using hydran::testing::example_text;
using hydran::testing::expect_same_results;
using hydran::testing::with_line;

struct Change {
    std::string what;
    std::function<void(Network&)> made;
    std::string line_start, line;  // the record that says the same
};

// Each change is made on top of the ones before, in memory and in the
// text alike; every run of the changed network (by `changed_run`) equals
// the fresh run of the changed text (by `fresh_run`).
void expect_changes_equal_changed_records(const std::string& file, const std::vector<Change>& changes,
                                          RunOptions changed_run = {.eps = true},
                                          RunOptions fresh_run = {.eps = true}) {
    std::string text = example_text(file);
    Network net = Network::from_card_text(text, file);
    for (const Change& c : changes) {
        c.made(net);
        text = with_line(text, c.line_start, c.line);
        const Network fresh = Network::from_card_text(text, file);
        const hydran::Results changed = net.run(changed_run), fresh_results = fresh.run(fresh_run);
        expect_same_results(changed, fresh_results, c.what);
        ASSERT_EQ(changed.notes.size(), fresh_results.notes.size()) << c.what;
        for (std::size_t i = 0; i < changed.notes.size(); ++i) {
            EXPECT_EQ(changed.notes[i].text, fresh_results.notes[i].text) << c.what;
            EXPECT_EQ(changed.notes[i].solution, fresh_results.notes[i].solution) << c.what;
        }
    }
}

// The records of two_zone changed one after the other: every kind of value
// of a regular run, and a line closed and another opened.
std::vector<Change> two_zone_changes() {
    return {
        {"demand", [](Network& n) { n.set_junction_demand("60", 300.0); },
          "   120.000   590.000   60", "   300.000   590.000   60  107  108  110"},
        {"elevation", [](Network& n) { n.set_junction_elevation("70", 560.0); },
          "   180.000   580.000   70", "   180.000   560.000   70  108  109  112"},
        {"diameter", [](Network& n) { n.set_pipe_diameter("104", 14.0); },
          "0  40   50   1200.00", "0  40   50   1200.00     14.00                                               104"},
        {"length", [](Network& n) { n.set_pipe_length("109", 2600.0); },
          "0  70   80   1300.00", "0  70   80   2600.00      6.00                                               109"},
        // (Pipe 108 gives its own roughness: a blank one would repeat 107's.)
        {"roughness", [](Network& n) { n.set_pipe_roughness("107", 130.0); },
          "0  50   60     30.00", "0  50   60     30.00      8.00  130.0000     2.500                           107"},
        {"minor loss", [](Network& n) { n.set_pipe_minor_loss("107", 5.0); },
          "0  50   60     30.00", "0  50   60     30.00      8.00  130.0000     5.000                           107"},
        {"fixed grade", [](Network& n) { n.set_fixed_grade("100", 860.0); },
          "0   0   10     50.00", "0   0   10     50.00     16.00  120.0000                       860.000       100"},
        {"PRV setting", [](Network& n) { n.set_prv_setting("107", 690.0); },
          "   50  107   700.000", "   50  107   690.000"},
        {"line closed", [](Network& n) { n.set_pipe_status("105", PipeStatus::Closed); },
          "0  30   50   1600.00", "2  30   50   1600.00      8.00                                               105"},
        {"line opened", [](Network& n) { n.set_pipe_status("113", PipeStatus::Open); },
          "2  30   80   2500.00", "0  30   80   2500.00      6.00                                               113"},
        {"by index", [](Network& n) { n.set_junction_demand(n.junction_index("20"), 75.0); },
          "   150.000   690.000   20", "    75.000   690.000   20  101  102  106"}
    };
}

// The same for the tanks and pumps of an extended period.
std::vector<Change> town_eps_changes() {
    return {
        {"tank level", [](Network& n) { n.set_tank_level("110", 980.0); },
          "0   0   12    200.00", "0   0   12    200.00     18.00  100.0000      .000      .000   980.000       110"},
        {"pump curve",
          [](Network& n) { n.set_pump("9", hydran::PumpData{.head = {340.0, 260.0, 0.0}, .flow = {0.0, 1500.0, 3000.0}}); },
          "    333.33", "    340.00       .00    260.00   1500.00       .00   3000.00"},
        {"demand", [](Network& n) { n.set_junction_demand("12", 250.0); },
          "   150.000   700.000   12", "   250.000   700.000   12"},
        {"line closed", [](Network& n) { n.set_pipe_status("121", PipeStatus::Closed); },
          "0  21   31   5280.00", "2  21   31   5280.00      8.00  100.0000      .000      .000      .000       121"}
    };
}

TEST(ChangesInMemory, EqualChangedRecordsOfARegularRun) {
    expect_changes_equal_changed_records("two_zone.dat", two_zone_changes());
}

TEST(ChangesInMemory, EqualChangedRecordsOfAnExtendedPeriod) {
    expect_changes_equal_changed_records("town_eps.dat", town_eps_changes());
}

// A first solution without a report runs the data set as read with the
// changes made on a copy; the fresh run with a report reads its changed
// records. Both give the same solution, to the bit, and the same notes.
TEST(ChangesInMemory, FirstSolutionsFromTheDataSetAsReadEqualRunsOfTheChangedRecords) {
    expect_changes_equal_changed_records("two_zone.dat", two_zone_changes(), {}, {.report = true});
    expect_changes_equal_changed_records("town_eps.dat", town_eps_changes(), {}, {.report = true});
}

// The values read back are the values set, in the data set's units.
TEST(ChangesInMemory, ReadBackAsSet) {
    Network net = Network::from_card_text(example_text("town_eps.dat"), "town_eps.dat");
    net.set_junction_demand("11", 123.5);
    net.set_pipe_diameter("12", 9.0);
    net.set_pipe_minor_loss("12", 0.75);
    net.set_tank_level("110", 975.5);
    net.set_pipe_status("22", PipeStatus::Closed);
    EXPECT_DOUBLE_EQ(net.junction_demand("11"), 123.5);
    EXPECT_NEAR(net.pipe_diameter("12"), 9.0, 1e-5);
    EXPECT_DOUBLE_EQ(net.pipe_minor_loss("12"), 0.75);
    EXPECT_DOUBLE_EQ(net.tank_level("110"), 975.5);
    EXPECT_EQ(net.pipe_status("22"), PipeStatus::Closed);
    const hydran::PumpData pump = net.pump("9");
    EXPECT_DOUBLE_EQ(pump.head[0], 333.33f);
    EXPECT_DOUBLE_EQ(pump.flow[2], 3000.0);
    // A copy is a network of its own.
    Network copy = net;
    copy.set_junction_demand("11", 10.0);
    EXPECT_DOUBLE_EQ(net.junction_demand("11"), 123.5);
}

}  // namespace

// The settings of the valve records changed in memory equal the changed
// records: an FCV's flow, a PBV's head loss, and an FCV set beyond what its
// line passes; the states tell the FCV holding its flow from the one wide
// open. A pipe without such a valve (or with a GPV) has no setting, and a
// negative flow is no setting.
TEST(ChangesInMemory, ValveSettingsEqualChangedValveRecords) {
    expect_changes_equal_changed_records(
        "valves.dat",
        {{"FCV setting", [](Network& n) { n.set_valve_setting("2", 700.0); }, "    2    1   900.000",
          "    2    1   700.000"},
         {"PBV setting", [](Network& n) { n.set_valve_setting("4", 25.0); }, "    4    3    20.000",
          "    4    3    25.000"},
         {"FCV beyond its line", [](Network& n) { n.set_valve_setting("2", 5000.0); }, "    2    1   700.000",
          "    2    1  5000.000"}});
    Network net = Network::from_card_text(example_text("valves.dat"), "valves.dat");
    EXPECT_NEAR(net.valve_setting("2"), 900.0, 1e-3);  // stored as flow per second
    EXPECT_DOUBLE_EQ(net.valve_setting("4"), 20.0);
    const int fcv = net.pipe_index("2");
    EXPECT_EQ(net.run().pipe_state.at(0).at(std::size_t(fcv)), hydran::PipeState::FcvActive);
    net.set_valve_setting("2", 5000.0);
    EXPECT_EQ(net.run().pipe_state.at(0).at(std::size_t(fcv)), hydran::PipeState::FcvOpen);
    EXPECT_THROW(net.valve_setting("1"), hydran::Error);
    EXPECT_THROW(net.valve_setting("6"), hydran::Error);
    EXPECT_THROW(net.set_valve_setting("2", -1.0), hydran::Error);
}
