// Fire flow over a time window of an EPS: every row against the lone run
// of the network with that junction's demand raised over the window,
// measured here from its results; the threads; the errors of the sweep and
// of a row.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "sweep/csv_rows.h"
#include "sweep/sweep.h"

namespace hydran::sweep {
namespace {

constexpr double HOUR = 3600.0;
constexpr double FLOW = 500.0;  // GPM
const Window AFTERNOON{4.5 * HOUR, 8 * HOUR};

Network town_eps() { return Network::from_card_file(std::string(HYDRAN_EXAMPLES) + "/town_eps.dat"); }

void expect_same(double a, double b) {
    if (std::isnan(a)) EXPECT_TRUE(std::isnan(b)) << b;
    else EXPECT_EQ(a, b);
}

// The row of junction j, measured here from the lone run of the whole EPS.
Row lone_row(int j, const Window& w, double limit) {
    Network alone = town_eps();
    alone.set_cut_off_left_out(true);
    alone.add_demand_window(j, FLOW, w.from, w.to);
    const Results r = alone.run({.eps = true});
    Row row;
    std::set<int> below;
    for (std::size_t t = 0; t < r.times.size(); ++t) {
        if (r.times[t] < w.from || r.times[t] >= w.to) continue;
        row.trials += r.trials[t];
        for (int k = 0; k < alone.junction_count(); ++k) {
            const double p = r.junction_pressure.at(t, std::size_t(k));
            if (p < limit) below.insert(k);
            if (std::isnan(row.lowest_pressure) || p < row.lowest_pressure) {
                row.lowest_pressure = p;
                row.lowest_node = alone.junction_id(k);
                row.lowest_time = r.times[t];
            }
            if (k == j && (std::isnan(row.residual_pressure) || p < row.residual_pressure)) row.residual_pressure = p;
        }
    }
    row.below = int(below.size());
    return row;
}

TEST(FireFlowOverAWindow, RowsEqualTheLoneRunsOfTheWholeEps) {
    const Network net = town_eps();
    Options options;
    options.workers = 3;
    // A limit that some junctions pass below at some times only.
    options.pressure_limit = 110;
    const std::vector<Row> rows = fire_flow(net, FLOW, {}, AFTERNOON, options);
    ASSERT_EQ(rows.size(), std::size_t(net.junction_count()));
    int some_below = 0;
    for (int j = 0; j < net.junction_count(); ++j) {
        SCOPED_TRACE(net.junction_id(j));
        const Row lone = lone_row(j, AFTERNOON, options.pressure_limit);
        EXPECT_EQ(rows[j].id, net.junction_id(j));
        EXPECT_EQ(rows[j].error, "");
        expect_same(rows[j].residual_pressure, lone.residual_pressure);
        expect_same(rows[j].lowest_pressure, lone.lowest_pressure);
        EXPECT_EQ(rows[j].lowest_node, lone.lowest_node);
        EXPECT_EQ(rows[j].lowest_time, lone.lowest_time);
        EXPECT_EQ(rows[j].below, lone.below);
        EXPECT_EQ(rows[j].trials, lone.trials);
        EXPECT_EQ(rows[j].cut_off, 0);
        if (rows[j].below > 0 && rows[j].below < net.junction_count()) ++some_below;
    }
    EXPECT_GT(some_below, 0) << "the limit tells the rows apart";
    // The window holds the solutions at 4.5 (a step of its own) up to 7
    // hours; the rows' worst moments lie within it.
    for (const Row& row : rows) {
        EXPECT_GE(row.lowest_time, AFTERNOON.from);
        EXPECT_LT(row.lowest_time, AFTERNOON.to);
    }
}

TEST(FireFlowOverAWindow, RowsDoNotDependOnTheThreadsOrTheWindowOfOthers) {
    Network net = town_eps();
    // A window the network already has stays, under every row.
    net.add_demand_window("12", 100, 0, 2 * HOUR);
    Options one, many;
    one.workers = 1;
    many.workers = 4;
    const std::vector<std::string> ids = {"32", "22", "12", "32"};
    const std::vector<Row> a = fire_flow(net, FLOW, ids, AFTERNOON, one), b = fire_flow(net, FLOW, ids, AFTERNOON, many);
    ASSERT_EQ(a.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(a[i].id, ids[i]);
        expect_same(a[i].residual_pressure, b[i].residual_pressure);
        expect_same(a[i].lowest_pressure, b[i].lowest_pressure);
        EXPECT_EQ(a[i].lowest_time, b[i].lowest_time);
    }
    expect_same(a[0].residual_pressure, a[3].residual_pressure);
}

TEST(FireFlowOverAWindow, ErrorsOfTheSweepAndOfARow) {
    const Network steady = Network::from_card_file(std::string(HYDRAN_EXAMPLES) + "/town.dat");
    EXPECT_THROW(fire_flow(steady, FLOW, {}, AFTERNOON), Error);
    const Network net = town_eps();
    for (const Window& wrong : {Window{-HOUR, HOUR}, Window{2 * HOUR, HOUR}, Window{HOUR, HOUR}})
        EXPECT_THROW(fire_flow(net, FLOW, {}, wrong), Error) << wrong.from << " " << wrong.to;

    const std::vector<Row> rows = fire_flow(net, FLOW, {"22", "no such junction"}, AFTERNOON);
    EXPECT_EQ(rows[0].error, "");
    EXPECT_NE(rows[1].error.find("no such junction"), std::string::npos) << rows[1].error;
    EXPECT_TRUE(std::isnan(rows[1].lowest_pressure));

    const std::vector<Row> late = fire_flow(net, FLOW, {"22"}, Window{30 * HOUR, 40 * HOUR});
    EXPECT_EQ(late[0].error, "no solution of the run falls within the time window");
    EXPECT_TRUE(std::isnan(late[0].lowest_time));
}

TEST(FireFlowOverAWindow, CsvHasTheTimeOfTheLowestPressureInHours) {
    std::vector<Row> rows(1);
    rows[0].id = "22";
    rows[0].residual_pressure = 99.5;
    rows[0].lowest_pressure = 65.5;
    rows[0].lowest_node = "32";
    rows[0].lowest_time = 4.5 * HOUR;
    rows[0].below = 2;
    EXPECT_EQ(csv_text(rows, SweepKind::FireFlow, true),
              "junction,residual_pressure,lowest_pressure,lowest_node,lowest_time,below,cut_off,demand_not_served,"
              "error\n22,99.5,65.5,32,4.5,2,0,0,\n");
}

}  // namespace
}  // namespace hydran::sweep
