// Rules and controls on a hand-built network: one tank rising 10 ft an
// hour on the flow of the last solution, and a line the rules open and
// close. Where a step ends is worked out by hand from that rise and the
// rule step of 0.1 h; the actions then taken are checked on the tables
// and on their report line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "run_files.h"

namespace hydran {
namespace {

constexpr int LINE = 12;  // the pipe the rules act on

struct RuleNetwork {
    std::unique_ptr<Model> m = [] {
        auto model = std::make_unique<Model>();
        model->size_for_network(10, 10, 99);
        return model;
    }();

    explicit RuleNetwork(bool line_closed = false) {
        Model& n = *m;
        n.eps_flag = 1;
        n.eps_period = 1.0f;
        n.time_step = 1.0f;
        n.junction_count = 1;
        n.JunctionTable.number[1] = 5;
        n.JunctionTable.grade[1] = 123.0f;
        n.NodeNumberMap[5] = 1;
        // Tank 1 on pipe 11, at its second end: 0.218166 cfs into a tank of
        // 10 ft diameter raise it 0.218166 * 3600 / 78.54 = 10 ft an hour.
        add_pipe(11, 100.0f, 0.218166f);
        n.tank_count = 1;
        n.TankTable.pipe[1] = 11;
        n.TankTable.max_elevation[1] = 200.0f;
        n.TankTable.min_elevation[1] = 0.0f;
        n.TankTable.diameter[1] = 10.0f;
        const int p = add_pipe(LINE, 150.0f, 0.0f);
        if (line_closed) n.PipeTable.closed[p] = 1, n.PipeTable.type_code[p] = 2;
        n.RuleTable.rule_step = 0.1f;
        n.topology_changed = 0;
    }
    int add_pipe(int number, float grade, float flow) {
        Model& n = *m;
        const int p = ++n.pipe_count;
        n.PipeTable.number[p] = number;
        n.PipeNumberMap[number] = p;
        n.PipeTable.node1[p] = 1;
        n.PipeTable.node2[p] = 0;
        n.PipeTable.fixed_grade[p] = grade;
        n.PipeTable.flow[p] = flow;
        return p;
    }
    void add(const Rule& r) {
        m->RuleTable.rules.push_back(r);
        m->rule_count = int(m->RuleTable.rules.size());
    }
};

RuleCondition level(int relation, float v, int joined_by_or = 0) { return {joined_by_or, RULE_TANK_LEVEL, 1, relation, v, 0}; }
RuleCondition hours(int subject, int relation, float v, int joined_by_or = 0, float clock = 0) {
    return {joined_by_or, subject, 0, relation, v, clock};
}
Rule rule(std::vector<RuleCondition> c, std::vector<RuleAction> then_actions, std::vector<RuleAction> else_actions = {},
          float priority = 0, int kind = RULE_AT_RULE_STEPS) {
    Rule r;
    r.kind = kind, r.priority = priority, r.conditions = std::move(c);
    r.then_actions = std::move(then_actions), r.else_actions = std::move(else_actions);
    return r;
}
const RuleAction CLOSE{LINE, RULE_CLOSE, 0};
const RuleAction OPEN{LINE, RULE_OPEN, 0};

struct StepCase {
    const char* name;
    bool line_closed;
    std::vector<Rule> rules;
    float step;     // hours to the end of the step
    int pending;    // actions due at its end (0 or the action code)
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

std::vector<StepCase> step_cases() {
    return {
        // 103.5 ft is passed at 0.35 h: the rule sees it at 0.4 h.
        {"LevelPassedEndsTheStepAtTheNextRuleMoment", false, {rule({level(RULE_ABOVE, 103.5f)}, {CLOSE})}, 0.4f,
         RULE_CLOSE},
        {"LevelNotReachedKeepsTheStep", false, {rule({level(RULE_ABOVE, 120.0f)}, {CLOSE})}, 1.0f, 0},
        {"ElseActsAtTheFirstMomentTheConditionFails", true,
         {rule({level(RULE_BELOW, 95.0f)}, {CLOSE}, {OPEN})}, 0.1f, RULE_OPEN},
        // Two rules on one line: the first wins between equal priorities
        // (the line closes when 101.5 is passed, at 0.2 h); the higher
        // priority of the second keeps it open.
        {"EqualPrioritiesTheFirstRuleWins", false,
         {rule({level(RULE_ABOVE, 101.5f)}, {CLOSE}), rule({level(RULE_ABOVE, 100.5f)}, {OPEN})}, 0.2f, RULE_CLOSE},
        {"HigherPriorityWins", false,
         {rule({level(RULE_ABOVE, 101.5f)}, {CLOSE}), rule({level(RULE_ABOVE, 100.5f)}, {OPEN}, {}, 2.0f)}, 1.0f, 0},
        // Clock 6:15 with the clock at 6:00 at the start: met at 0.3 h; past
        // midnight, 0:03 with the clock at 23:54 (0.15 h): met at 0.2 h.
        {"ClockTimeIsMetAtTheFirstMomentAtOrAfterIt", false,
         {rule({hours(RULE_CLOCK_TIME, RULE_EQUAL, 6.25f, 0, 6.0f)}, {CLOSE})}, 0.3f, RULE_CLOSE},
        {"ClockTimeAcrossMidnight", false, {rule({hours(RULE_CLOCK_TIME, RULE_EQUAL, 0.05f, 0, 23.9f)}, {CLOSE})}, 0.2f,
         RULE_CLOSE},
        // TIME >= 0.5 OR LEVEL > 102.5 AND TIME < 0.25 reads as (A OR B) AND
        // C, which never holds; without the last condition B holds at 0.3 h.
        {"OrJoinsAllThatStandBeforeIt", false,
         {rule({hours(RULE_TIME, RULE_AT_LEAST, 0.5f), level(RULE_ABOVE, 102.5f, 1), hours(RULE_TIME, RULE_BELOW, 0.25f)},
               {CLOSE})},
         1.0f, 0},
        {"OrAloneHoldsWhenEitherHolds", false,
         {rule({hours(RULE_TIME, RULE_AT_LEAST, 0.5f), level(RULE_ABOVE, 102.5f, 1)}, {CLOSE})}, 0.3f, RULE_CLOSE},
        // A rule met at the end of the step acts there without a step of
        // its own.
        {"RuleMetAtTheStepEndKeepsTheStep", false, {rule({hours(RULE_TIME, RULE_AT_LEAST, 1.0f)}, {CLOSE})}, 1.0f,
         RULE_CLOSE},
        // A control ends the step where the level reaches its value: 0.35 h.
        {"ControlEndsTheStepWhereTheLevelIsMet", false,
         {rule({level(RULE_AT_LEAST, 103.5f)}, {CLOSE}, {}, 0, RULE_CONTROL)}, 0.35f, 0},
        // The peer's tolerance of a thousandth of a foot: 100.99999 ft at
        // 0.1 h is above 101.0005, but not yet at least 100.9995.
        {"AboveHoldsWithinTheToleranceShortOfTheValue", false, {rule({level(RULE_ABOVE, 101.0005f)}, {CLOSE})}, 0.1f,
         RULE_CLOSE},
        {"AtLeastHoldsOnlyTheToleranceBeyondTheValue", false, {rule({level(RULE_AT_LEAST, 100.9995f)}, {CLOSE})}, 0.2f,
         RULE_CLOSE},
        // A control at a clock time ends the step at that time, 6:15 with
        // the clock at 6:00 at the start: 0.25 h.
        {"ControlAtAClockTimeEndsTheStepThere", false,
         {rule({hours(RULE_CLOCK_TIME, RULE_EQUAL, 6.25f, 0, 6.0f)}, {CLOSE}, {}, 0, RULE_CONTROL)}, 0.25f, 0},
        // An action that changes nothing does not end the step.
        {"ActionThatChangesNothingKeepsTheStep", true, {rule({level(RULE_ABOVE, 103.5f)}, {CLOSE})}, 1.0f, 0},
    };
}

class RuleStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(RuleStep, EndsWhereTheRulesChangeALine) {
    const StepCase& c = GetParam();
    RuleNetwork net(c.line_closed);
    for (const Rule& r : c.rules) net.add(r);
    const float step = limited_rule_step(*net.m, 1.0f);
    EXPECT_NEAR(step, c.step, 1e-4);
    const auto& pending = net.m->RuleTable.pending;
    if (c.pending == 0) {
        EXPECT_TRUE(pending.empty());
    } else {
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].code, c.pending);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleStep, ::testing::ValuesIn(step_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The actions decided for the end of a step are taken before the next
// solution: the line closes as a closed line, the equations are analysed
// again, and the report names the rule, the line and the time.
TEST(RuleActions, DecidedActionIsTakenAndReportedAtTheNextSolution) {
    RuleNetwork net;
    net.add(rule({level(RULE_ABOVE, 103.5f)}, {CLOSE}));
    test::RunFiles files;
    FileUnits io;
    if (!files.open(io, {})) GTEST_SKIP() << "record engine cannot open the files";
    ASSERT_NEAR(limited_rule_step(*net.m, 1.0f), 0.4f, 1e-4);
    net.m->eps_time = 0.4f;
    net.m->clock_hours = 0.4;
    take_rule_actions(*net.m, io);
    const int p = net.m->PipeNumberMap[LINE];
    EXPECT_EQ(net.m->PipeTable.closed[p], 1);
    EXPECT_EQ(net.m->PipeTable.type_code[p], 2);
    EXPECT_EQ(net.m->topology_changed, 1);
    EXPECT_TRUE(net.m->RuleTable.pending.empty());
    const std::vector<std::string> report = files.report(io);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), " RULE       1 CLOSES PIPE    12 AT     .4000 HOURS");
}

// A pump on LINE whose data were read as (head, flow) points (100, 0),
// (80, 500), (40, 1000) and `further` beyond them, as the rules keep it;
// its slot.
int add_line_pump(Model& m, std::vector<float> further = {}) {
    const int p = m.PipeNumberMap[LINE];
    const int slot = m.add_pump();
    m.PipeTable.pump_index[p] = slot;
    RulePumpState pump;
    pump.pipe = p;
    const float points[6] = {100, 0, 80, 500, 40, 1000};
    std::copy(points, points + 6, pump.points);
    pump.further = std::move(further);
    m.RuleTable.pumps.push_back(pump);
    return slot;
}

// A speed scales the pump's data as read: heads by its square, flows by
// itself, so that the fitted curve at half speed starts at a quarter of
// the shut-off head and ends at half the flow. Speed 0 stops the pump.
TEST(RuleActions, SpeedScalesThePumpDataAsRead) {
    RuleNetwork net;
    Model& m = *net.m;
    const int p = m.PipeNumberMap[LINE];
    const int slot = add_line_pump(m);
    net.add(rule({hours(RULE_TIME, RULE_AT_LEAST, 0.0f)}, {{LINE, RULE_SETTING, 0.5f}}, {}, 0, RULE_CONTROL));
    net.add(rule({hours(RULE_TIME, RULE_AT_LEAST, 2.0f)}, {{LINE, RULE_SETTING, 0.0f}}, {}, 0, RULE_CONTROL));
    test::RunFiles files;
    FileUnits io;
    if (!files.open(io, {})) GTEST_SKIP() << "record engine cannot open the files";
    take_rule_actions(m, io);
    EXPECT_FLOAT_EQ(m.PumpTable.shutoff_head[slot], 25.0f);
    EXPECT_FLOAT_EQ(m.PumpTable.head2[slot], 20.0f);
    EXPECT_FLOAT_EQ(m.PumpTable.max_flow[slot], 500.0f);
    EXPECT_EQ(m.PipeTable.closed[p], 0);
    m.clock_hours = 2.0;
    m.eps_time = 2.0f;
    take_rule_actions(m, io);
    EXPECT_EQ(m.PipeTable.closed[p], 1);
    const std::vector<std::string> report = files.report(io);
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[report.size() - 3], " CONTROL    1 SETS PIPE    12 TO     .5000 AT     .0000 HOURS");
    EXPECT_EQ(report.back(), " CONTROL    2 CLOSES PIPE    12 AT    2.0000 HOURS");
}

// A pump of more than three points keeps its place in the curve table
// from speed to speed: at half speed its five points stand there with
// heads a quarter and flows half of those read, and back at speed 1 the
// points read stand in the same five entries, no more taken.
TEST(RuleActions, SpeedsOfAPumpOfMorePointsKeepItsPlaceInTheCurveTable) {
    RuleNetwork net;
    Model& m = *net.m;
    const int slot = add_line_pump(m, {30, 1200, 10, 1400});
    net.add(rule({hours(RULE_TIME, RULE_AT_LEAST, 0.0f)}, {{LINE, RULE_SETTING, 0.5f}}, {}, 0, RULE_CONTROL));
    net.add(rule({hours(RULE_TIME, RULE_AT_LEAST, 2.0f)}, {{LINE, RULE_SETTING, 1.0f}}, {}, 0, RULE_CONTROL));
    test::RunFiles files;
    FileUnits io;
    if (!files.open(io, {})) GTEST_SKIP() << "record engine cannot open the files";
    auto expect_curve = [&](const std::vector<float>& heads, const std::vector<float>& flows) {
        ASSERT_EQ(m.curve_point_count, 5);
        const int first = m.PumpTable.curve_first[slot];
        ASSERT_EQ(first, 1);
        ASSERT_EQ(m.PumpTable.curve_points[slot], 5);
        for (int k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(m.PumpCurve.head[first + k], heads[std::size_t(k)]) << k;
            EXPECT_FLOAT_EQ(m.PumpCurve.flow[first + k] * m.flow_factor, flows[std::size_t(k)]) << k;
        }
        EXPECT_FLOAT_EQ(m.PumpTable.shutoff_head[slot], heads.front());
        EXPECT_FLOAT_EQ(m.PumpTable.max_flow[slot] * m.flow_factor, flows.back());
    };
    take_rule_actions(m, io);
    expect_curve({25, 20, 10, 7.5f, 2.5f}, {0, 250, 500, 600, 700});
    m.clock_hours = 2.0;
    m.eps_time = 2.0f;
    take_rule_actions(m, io);
    expect_curve({100, 80, 40, 30, 10}, {0, 500, 1000, 1200, 1400});
}

}  // namespace
}  // namespace hydran
