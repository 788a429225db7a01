// Tank model on hand-built networks: the step limitation, the level
// update (checked against a volume balance computed here) and the rule
// for full and empty tanks inside the trials.
#include <gtest/gtest.h>

#include <memory>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "run_files.h"
#include "solver/tank_rule.h"

namespace hydran {
namespace {

constexpr float AREA_CONSTANT = 0.7854f;  // pi/4 as the tank model uses it

// One junction fed by one tank pipe per tank. Tank k sits on pipe k
// (pipe number 10 + k); `tank_at_second_end` chooses which end of the pipe
// is the fixed grade node.
struct TankNetwork {
    // Tables for up to 1000 pipes and junctions, filled by hand.
    std::unique_ptr<Model> m = [] {
        auto model = std::make_unique<Model>();
        model->size_for_network(1000, 1000, 1999);
        return model;
    }();
    FileUnits io;

    void add_tank(float level, float max, float min, float diameter, float pipe_flow,
                  bool tank_at_second_end = true, float external = 0.0f) {
        const int k = ++m->tank_count;
        const int p = ++m->pipe_count;
        m->PipeTable.number[p] = static_cast<int16_t>(10 + p);
        m->PipeNumberMap[10 + p] = static_cast<int16_t>(p);
        m->PipeTable.node1[p] = tank_at_second_end ? 1 : 0;
        m->PipeTable.node2[p] = tank_at_second_end ? 0 : 1;
        m->PipeTable.fixed_grade[p] = level;
        m->PipeTable.flow[p] = pipe_flow;
        m->TankTable.pipe[k] = 10 + p;
        m->TankTable.max_elevation[k] = max;
        m->TankTable.min_elevation[k] = min;
        m->TankTable.diameter[k] = diameter;
        m->TankTable.external_flow[k] = external;
    }
    TankNetwork(float flow_factor = 1.0f, float step = 1.0f) {
        m->flow_factor = flow_factor;
        m->junction_count = 1;
        m->JunctionTable.number[1] = 5;
        m->JunctionTable.grade[1] = 123.0f;
        m->eps_flag = 1;
        m->eps_period = step;
        m->time_step = step;
    }
};

// Level change from a volume balance: inflow (user units / flow_factor =
// cubic feet per second) times seconds over the plan area.
float balance_level_change(float q_user, float flow_factor, float hours, float diameter) {
    const float volume = q_user / flow_factor * hours * 3600.0f;
    return volume / (AREA_CONSTANT * diameter * diameter);
}

TEST(TankLevels, LevelMovesByVolumeBalanceForEitherEndAndUnitSystem) {
    struct Case {
        float flow_factor, pipe_flow, external;
        bool second_end;
        float expected_inflow;  // user units, positive filling
    } cases[] = {
        {1.0f, 0.5f, 0.0f, true, 0.5f},          // CFS, filling through node2 end
        {1.0f, 0.5f, 0.0f, false, -0.5f},        // same flow drains a tank at node1
        {448.86f, -0.2f, 0.0f, false, 89.772f},  // GPM, tank at node1 filling
        {448.86f, 0.1f, -20.0f, true, 24.886f},  // external outflow reduces the gain
    };
    for (const Case& c : cases) {
        TankNetwork net(c.flow_factor, 2.0f);
        net.add_tank(100.0f, 150.0f, 50.0f, 20.0f, c.pipe_flow, c.second_end, c.external);
        report_tanks_and_step(*net.m, net.io);
        const float expected = 100.0f + balance_level_change(c.expected_inflow, c.flow_factor, 2.0f, 20.0f);
        EXPECT_NEAR(net.m->PipeTable.fixed_grade[1], expected, 1e-3f) << c.flow_factor << " " << c.pipe_flow;
        EXPECT_FLOAT_EQ(net.m->time_step, 2.0f) << "no limit reached, step unchanged";
        EXPECT_EQ(net.m->TankTable.status[1], 0);
        EXPECT_EQ(net.m->PipeTable.closed[1], 0);
    }
}

TEST(TankLevels, FillingTankEndsTheStepJustAfterItIsFull) {
    TankNetwork net(1.0f, 1.0f);
    net.add_tank(108.0f, 110.0f, 90.0f, 20.0f, 0.5f);
    net.m->topology_changed = 0;
    const float per_hour = balance_level_change(0.5f, 1.0f, 1.0f, 20.0f);
    report_tanks_and_step(*net.m, net.io);
    // Two feet to go at per_hour feet per hour, plus a thousandth of the period.
    EXPECT_NEAR(net.m->time_step, 2.0f / per_hour + 0.001f, 1e-5f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.fixed_grade[1], 110.0f) << "clipped to the maximum";
    EXPECT_EQ(net.m->TankTable.status[1], 1);
    EXPECT_EQ(net.m->PipeTable.closed[1], 1);
    EXPECT_EQ(net.m->topology_changed, 1);
}

// A tank that reaches its limit within the last thousandth of the step:
// the margin would carry the step past its end (the period end or a change
// time), so the step keeps its length and the tank is clipped at its end.
TEST(TankLevels, MarginNeverLengthensTheStep) {
    struct Case {
        const char* what;
        float step, fraction;  // step length, fraction of it to the limit
        float flow;            // positive fills
    } cases[] = {
        {"fills in the last thousandth of a period", 1.0f, 0.9996f, 0.5f},
        {"empties just before a change time half a period on", 0.5f, 0.9995f, -0.5f},
        {"fills exactly at the end of the step", 1.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TankNetwork net(1.0f, 1.0f);
        net.m->time_step = c.step;
        const float change = balance_level_change(c.flow, 1.0f, c.step, 20.0f);
        const float limit = c.flow > 0.0f ? 110.0f : 90.0f;
        net.add_tank(limit - c.fraction * change, 110.0f, 90.0f, 20.0f, c.flow);
        report_tanks_and_step(*net.m, net.io);
        EXPECT_FLOAT_EQ(net.m->time_step, c.step);
        EXPECT_FLOAT_EQ(net.m->PipeTable.fixed_grade[1], limit) << "clipped to its limit";
        EXPECT_EQ(net.m->TankTable.status[1], c.flow > 0.0f ? 1 : 2);
        EXPECT_EQ(net.m->PipeTable.closed[1], 1);
    }
}

TEST(TankLevels, EmptyingTankAndTheEarliestLimitDecidesTheStep) {
    TankNetwork net(1.0f, 1.0f);
    // Tank 1 empties after 0.5 h, tank 2 fills after 0.25 h, tank 3 moves
    // less than 0.0001 ft and sets no limit.
    const float rate = balance_level_change(1.0f, 1.0f, 1.0f, 20.0f);
    net.add_tank(90.0f + 0.5f * rate, 110.0f, 90.0f, 20.0f, -1.0f);
    net.add_tank(110.0f - 0.25f * rate, 110.0f, 90.0f, 20.0f, 1.0f);
    net.add_tank(100.0f, 110.0f, 90.0f, 1000.0f, 1e-6f);
    report_tanks_and_step(*net.m, net.io);
    EXPECT_NEAR(net.m->time_step, 0.251f, 1e-4f);
    EXPECT_NEAR(net.m->PipeTable.fixed_grade[1], 90.0f + (0.5f - 0.251f) * rate, 1e-3f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.fixed_grade[2], 110.0f);
    EXPECT_EQ(net.m->TankTable.status[1], 0);
    EXPECT_EQ(net.m->TankTable.status[2], 1);
}

TEST(TankLevels, FullTankWithExternalInflowCutsStepToAThousandthOfThePeriod) {
    for (float level : {110.0f, 112.0f}) {  // at the maximum, and above it
        TankNetwork net(1.0f, 0.5f);
        net.add_tank(level, 110.0f, 90.0f, 20.0f, 0.0f, true, 0.3f);
        net.m->PipeTable.closed[1] = 1;
        net.m->TankTable.status[1] = 1;
        report_tanks_and_step(*net.m, net.io);
        EXPECT_FLOAT_EQ(net.m->time_step, 0.0005f) << "never a negative step, level " << level;
        EXPECT_FLOAT_EQ(net.m->PipeTable.fixed_grade[1], 110.0f);
        EXPECT_EQ(net.m->PipeTable.closed[1], 1);
        EXPECT_EQ(net.m->TankTable.status[1], 1);
    }
}

TEST(TankLevels, EmptyTankThatRefillsReopensItsLine) {
    TankNetwork net(1.0f, 1.0f);
    net.add_tank(90.0f, 110.0f, 90.0f, 20.0f, 0.5f);
    net.m->PipeTable.closed[1] = 1;  // reopened by the trials, but the mark stays
    net.m->TankTable.status[1] = 2;
    net.m->topology_changed = 0;
    report_tanks_and_step(*net.m, net.io);
    EXPECT_GT(net.m->PipeTable.fixed_grade[1], 90.0f);
    EXPECT_EQ(net.m->TankTable.status[1], 0);
    EXPECT_EQ(net.m->PipeTable.closed[1], 0);
    EXPECT_EQ(net.m->topology_changed, 1);
}

TEST(TankLevels, StatusReportLinesWithFullAndEmptyMarks) {
    TankNetwork net;
    net.add_tank(110.0f, 110.0f, 90.0f, 20.0f, 0.0f);
    net.add_tank(90.0f, 110.0f, 90.0f, 20.0f, 0.0f);
    net.add_tank(100.0f, 110.0f, 90.0f, 20.0f, 0.0f);
    test::RunFiles files;
    if (!files.open(net.io, {})) GTEST_SKIP() << "record engine cannot open the files";
    report_tanks_and_step(*net.m, net.io);
    using test::sp;
    auto line = [](const char* tank, const char* pipe, const char* level) {
        return "  " + std::string(tank) + sp(4) + pipe + sp(4) + "        .00" + "    123.00" + sp(2) + sp(6) +
               level + sp(10) + sp(4) + level;
    };
    EXPECT_EQ(files.report(net.io),
              (std::vector<std::string>{
                  "", " TANK STATUS REPORT", "",
                  " TANK NO.  CONN. PIPE  NET FLOW   ADJ. HGL  WATER SURFACE ELE. PROJECTED W.S.E.",
                  line("   1", "   11", "110.00"), "+" + sp(54) + "- - FULL",
                  line("   2", "   12", " 90.00"), "+" + sp(54) + "- - EMPTY  ",
                  line("   3", "   13", "100.00")}));
}

TEST(TankTrialRule, FullAndEmptyTanksFollowTheFlowDirection) {
    struct Case {
        int status;
        float pipe_flow;  // flow of the tank pipe, tank at node2: positive fills
        bool second_end;
        int closed_before, closed_after;
    } cases[] = {
        {1, 0.3f, true, 0, 1},    // full, network pushes in: cut off
        {1, -0.3f, true, 1, 0},   // full, would deliver: reopened
        {1, 0.0f, true, 1, 0},    // zero counts as delivering
        {1, 0.3f, false, 1, 0},   // tank at node1: positive pipe flow leaves the tank
        {2, -0.3f, true, 0, 1},   // empty, network draws: cut off
        {2, 0.3f, true, 1, 0},    // empty, would fill: reopened
        {2, 0.0f, true, 1, 0},
        {0, 0.3f, true, 1, 1},    // normal tank: untouched
        {1, 0.3f, true, 1, 1},    // no change, no new analysis
    };
    for (const Case& c : cases) {
        TankNetwork net;
        net.add_tank(100.0f, 110.0f, 90.0f, 20.0f, c.pipe_flow, c.second_end);
        net.m->TankTable.status[1] = c.status;
        net.m->PipeTable.closed[1] = static_cast<int16_t>(c.closed_before);
        net.m->topology_changed = 0;
        apply_tank_limits_in_trial(*net.m);
        EXPECT_EQ(net.m->PipeTable.closed[1], c.closed_after) << c.status << " " << c.pipe_flow;
        EXPECT_EQ(net.m->topology_changed, c.closed_after != c.closed_before ? 1 : 0);
    }
}

}  // namespace
}  // namespace hydran
