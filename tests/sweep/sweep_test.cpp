// The sweeps against scenarios solved one by one on a fresh network, and
// the numbers a sweep keeps checked against what the data sets say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sweep/csv_rows.h"
#include "sweep/sweep.h"

namespace hydran::sweep {
namespace {

Network example(const char* name) { return Network::from_card_file(std::string(HYDRAN_EXAMPLES) + "/" + name); }

// The lowest pressure of a solution among every junction, and where.
std::pair<double, std::string> lowest(const Network& net, const SteadySolution& s) {
    int at = 0;
    for (int j = 1; j < net.junction_count(); ++j)
        if (s.junction_pressure[j] < s.junction_pressure[at]) at = j;
    return {s.junction_pressure[at], net.junction_id(at)};
}

void expect_same(double a, double b) {
    if (std::isnan(a)) EXPECT_TRUE(std::isnan(b));
    else EXPECT_EQ(a, b);
}

class EveryExample : public ::testing::TestWithParam<const char*> {};

// A network loaded afresh, its own solution kept as the start of the
// solutions that follow: the scenario solved alone, as a sweep solves it.
Network alone_from_reference(const char* name) {
    Network net = example(name);
    net.set_cut_off_left_out(true);
    net.keep_reference();
    return net;
}

// Every row of a sweep on three threads is the scenario solved alone; and
// within a hundredth of the pressure unit of the scenario solved from the
// flows as loaded (a different start of the same iteration).
TEST_P(EveryExample, FireFlowRowsEqualTheScenarioSolvedAlone) {
    const Network net = example(GetParam());
    Options options;
    options.workers = 3;
    const double flow = net.is_si() ? 0.05 : 500;
    const std::vector<Row> rows = fire_flow(net, flow, {}, options);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(net.junction_count()));
    for (int j = 0; j < net.junction_count(); ++j) {
        SCOPED_TRACE(net.junction_id(j));
        EXPECT_EQ(rows[j].id, net.junction_id(j));
        Network alone = alone_from_reference(GetParam());
        alone.set_junction_demand(j, alone.junction_demand(j) + flow);
        try {
            const SteadySolution& s = alone.solve_steady(SteadyStart::FromReference);
            if (!rows[j].error.empty() && s.converged) ADD_FAILURE() << rows[j].error;
            if (rows[j].cut_off != 0) continue;
            expect_same(rows[j].residual_pressure, s.junction_pressure[j]);
            auto [pressure, where] = lowest(alone, s);
            EXPECT_EQ(rows[j].lowest_pressure, pressure);
            EXPECT_EQ(rows[j].lowest_node, where);
            Network fresh = example(GetParam());
            fresh.set_junction_demand(j, fresh.junction_demand(j) + flow);
            EXPECT_NEAR(rows[j].residual_pressure, fresh.solve_steady(SteadyStart::AsLoaded).junction_pressure[j],
                        0.01);
        } catch (const Error& e) {
            EXPECT_EQ(rows[j].error, e.what());
        }
    }
}

TEST_P(EveryExample, CriticalityRowsEqualTheScenarioSolvedAlone) {
    const Network net = example(GetParam());
    Options options;
    options.workers = 2;
    const std::vector<Row> rows = criticality(net, {}, options);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(net.pipe_count()));
    for (int p = 0; p < net.pipe_count(); ++p) {
        SCOPED_TRACE(net.pipe_id(p));
        Network alone = alone_from_reference(GetParam());
        alone.set_pipe_status(p, PipeStatus::Closed);
        try {
            const SteadySolution& s = alone.solve_steady(SteadyStart::FromReference);
            if (rows[p].cut_off != 0 || !rows[p].error.empty()) continue;
            auto [pressure, where] = lowest(alone, s);
            EXPECT_EQ(rows[p].lowest_pressure, pressure);
            EXPECT_EQ(rows[p].lowest_node, where);
        } catch (const Error& e) {
            EXPECT_EQ(rows[p].error, e.what());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, EveryExample, ::testing::Values("town.dat", "two_zone.dat", "net3.dat"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(Sweep, RowsComeInTheOrderAskedWhateverTheThreads) {
    const Network net = example("net3.dat");
    std::vector<std::string> ids;
    for (int j = net.junction_count() - 1; j >= 0; j -= 3) ids.push_back(net.junction_id(j));
    Options one, many;
    one.workers = 1;
    many.workers = 4;
    const std::vector<Row> a = fire_flow(net, 750, ids, one), b = fire_flow(net, 750, ids, many);
    ASSERT_EQ(a.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(a[i].id, ids[i]);
        EXPECT_EQ(b[i].id, ids[i]);
        expect_same(a[i].residual_pressure, b[i].residual_pressure);
        expect_same(a[i].lowest_pressure, b[i].lowest_pressure);
    }
}

// two_zone: junction 90 hangs on line 112 and on the check valve line 111,
// which lets water out of it only; the low zone (60, 70, 80, 90: demands
// 120, 180, 150 and 100) hangs on the PRV line 107 alone, since line 113
// to the high zone is closed. What is cut off is counted with its demand,
// and the rest of the network is still solved.
TEST(Sweep, CutOffJunctionsAreCountedWithTheirDemandAndTheRestSolved) {
    const Network net = example("two_zone.dat");
    const std::vector<Scenario> scenarios = {
        {{Change::Kind::PipeStatus, "112", 1}, {Change::Kind::PipeStatus, "111", 1}},
        {{Change::Kind::PipeStatus, "112", 1}},
        {{Change::Kind::PipeStatus, "107", 1}},
        {{Change::Kind::PipeStatus, "104", 1}},
    };
    const std::vector<Row> rows = run_many(net, scenarios);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "0");
    const std::vector<std::pair<int, float>> expected = {{1, 100}, {1, 100}, {4, 550}, {0, 0}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows[i].error.empty()) << rows[i].error;
        EXPECT_EQ(rows[i].cut_off, expected[i].first);
        EXPECT_FLOAT_EQ(static_cast<float>(rows[i].demand_not_served), expected[i].second);
        EXPECT_FALSE(std::isnan(rows[i].lowest_pressure));
        EXPECT_NE(rows[i].lowest_node, "90");
    }
    // With the low zone cut off, its junctions are not where the lowest
    // pressure is.
    for (const char* low : {"60", "70", "80"}) EXPECT_NE(rows[2].lowest_node, low);
}

TEST(Sweep, AScenarioThatCannotBeMadeKeepsItsRowAndTheSweepGoesOn) {
    const Network net = example("town.dat");
    const std::string pipe = net.pipe_id(0);
    const std::vector<Scenario> scenarios = {
        {{Change::Kind::PipeRoughness, pipe, 100}},
        {{Change::Kind::PipeStatus, "no such pipe", 1}},
        {{Change::Kind::PipeRoughness, pipe, 90}},
    };
    const std::vector<Row> rows = run_many(net, scenarios);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].error.empty()) << rows[0].error;
    EXPECT_NE(rows[1].error.find("no such pipe"), std::string::npos) << rows[1].error;
    EXPECT_TRUE(std::isnan(rows[1].lowest_pressure));
    EXPECT_TRUE(rows[2].error.empty()) << rows[2].error;
    // The third scenario solved its own change, not the first one's again.
    EXPECT_NE(rows[2].lowest_pressure, rows[0].lowest_pressure);
}

TEST(Sweep, ChangesAreUndoneBetweenScenarios) {
    const Network net = example("net3.dat");
    Network copy = net;
    const double before = copy.solve_steady().junction_pressure[0];
    Options one;
    one.workers = 1;
    // The same junction twice on one thread: the second row must not see
    // the first's extra demand.
    const std::string id = net.junction_id(5);
    const std::vector<Row> rows = fire_flow(net, 1000, {id, id}, one);
    expect_same(rows[0].residual_pressure, rows[1].residual_pressure);
    EXPECT_EQ(copy.solve_steady().junction_pressure[0], before);
}

TEST(SweepCsv, RowsAreWrittenExactlyWithEmptyFieldsForWhatDoesNotApply) {
    std::vector<Row> rows(2);
    rows[0].id = "J-1";
    rows[0].residual_pressure = 41.5;
    rows[0].lowest_pressure = 0.1;  // not a float: written as the double
    rows[0].demand_not_served = static_cast<float>(114.51022);
    rows[0].lowest_node = "J 7";
    rows[0].below = 3;
    rows[1].id = "J2";
    rows[1].cut_off = 2;
    rows[1].demand_not_served = 12.25;
    rows[1].error = "cannot solve, \"really\"";
    EXPECT_EQ(csv_text(rows, SweepKind::FireFlow),
              "junction,residual_pressure,lowest_pressure,lowest_node,below,cut_off,demand_not_served,error\n"
              "J-1,41.5,0.1,J 7,3,0,114.51022,\n"
              "J2,,,,0,2,12.25,\"cannot solve, \"\"really\"\"\"\n");
    EXPECT_EQ(csv_text({}, SweepKind::Criticality),
              "pipe,lowest_pressure,lowest_node,below,cut_off,demand_not_served,error\n");
}

}  // namespace
}  // namespace hydran::sweep
