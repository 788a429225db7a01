// The rule records of an EPS: read after the switch records, echoed in one
// line, and checked against the pipes, junctions and tanks of the data set.
#include <algorithm>
#include <cmath>

#include "network/input.h"
#include "network/input_checks.h"
#include "network/valve_laws.h"

namespace hydran {

namespace {

// In these layouts the items passed to io.write must match the fields in order: RULES_LINE takes
// the rule count and the step in hours, the others the rule's position, then the pipe, node or
// tank number where a second field stands.
constexpr const char* RULES_LINE =
    "(/' THE EPS HAS',I5,' RULES AND CONTROLS - RULES ARE LOOKED AT EVERY',F9.4,' HOURS')";
constexpr const char* RULE_NAMES_NO_PIPE =
    "(/' *** RULE',I5,' NAMES PIPE',I6,' WHICH IS NOT IN THE PIPE DATA ***')";
constexpr const char* RULE_NAMES_NO_JUNCTION =
    "(/' *** RULE',I5,' NAMES NODE',I6,' WHICH IS NOT A JUNCTION OF THE PIPE DATA ***')";
constexpr const char* RULE_NAMES_NO_TANK =
    "(/' *** RULE',I5,' NAMES TANK',I6,' WHICH IS NOT A TANK OF THE TANK RECORDS ***')";
constexpr const char* RULE_CODE_UNKNOWN = "(/' *** RULE',I5,' HOLDS A CODE OR A VALUE THAT IS NOT KNOWN ***')";
constexpr const char* RULE_SETTING_WITHOUT_DEVICE =
    "(/' *** RULE',I5,' SETS PIPE',I6,' WHICH HAS NO PUMP AND NO VALVE THAT TAKES A SETTING ***')";

// The limit on the records of one rule: what a line of clauses could
// sensibly hold, far beyond any rule written by hand.
constexpr int CLAUSES_MAX = 1000;

// Sets the stop flag but returns normally, so the checks go on and one run can report several
// faults.
void reject(Model& m, FileUnits& io, const char* layout, std::initializer_list<Out> items) {
    io.write(UNIT_REPORT, layout, items);
    m.stop_flag = 1;
}

// An FCV, PSV or PBV of the valve records (read before the rules).
bool holds_set_valve(const Model& m, int number) { return setting_valve_of(m, pipe_index_of(m, number)) != 0; }

// Index 0 stands for a number that no pipe has, and is ruled out before the pump table lookup.
bool holds_pump(const Model& m, int number) {
    const int p = pipe_index_of(m, number);
    return p != 0 && m.PipeTable.pump_index[p] != 0;
}

// The subject decides which table the condition's number is looked up in. A condition with an
// unknown relation or a non-finite value is reported once and its number is not looked up.
void check_condition(Model& m, FileUnits& io, int r, const RuleCondition& c) {
    const bool known_relation = c.relation >= RULE_EQUAL && c.relation <= RULE_AT_LEAST;
    if (!known_relation || (c.joined_by_or != 0 && c.joined_by_or != 1) || !std::isfinite(c.value) ||
        !std::isfinite(c.clock_start)) {
        reject(m, io, RULE_CODE_UNKNOWN, {r});
        return;
    }
    switch (c.subject) {
    case RULE_JUNCTION_GRADE:
    case RULE_JUNCTION_DEMAND:
        if (junction_index_of(m, c.number) == 0) reject(m, io, RULE_NAMES_NO_JUNCTION, {r, c.number});
        break;
    case RULE_TANK_LEVEL:
    case RULE_TANK_FILL_TIME:
    case RULE_TANK_DRAIN_TIME:
        // A tank is named by the position of its record: with 3 tanks, 0 and 4 are both rejected.
        if (c.number < 1 || c.number > m.tank_count) reject(m, io, RULE_NAMES_NO_TANK, {r, c.number});
        break;
    case RULE_PIPE_FLOW:
    case RULE_PIPE_STATUS:
    case RULE_PIPE_SETTING:
    case RULE_FIXED_GRADE:
        if (pipe_index_of(m, c.number) == 0) reject(m, io, RULE_NAMES_NO_PIPE, {r, c.number});
        break;
    // These subjects concern the whole network or the time, so their number field is left
    // unchecked.
    case RULE_TIME:
    case RULE_CLOCK_TIME:
    case RULE_SYSTEM_DEMAND:
        break;
    default:
        reject(m, io, RULE_CODE_UNKNOWN, {r});
    }
}

void check_action(Model& m, FileUnits& io, int r, const RuleAction& a) {
    if (pipe_index_of(m, a.pipe) == 0) {
        reject(m, io, RULE_NAMES_NO_PIPE, {r, a.pipe});
        return;
    }
    // The range test relies on the action codes being consecutive, from RULE_OPEN to
    // RULE_MINOR_LOSS. A value of 0 passes, since a speed of 0 stops a pump.
    const bool known = a.code >= RULE_OPEN && a.code <= RULE_MINOR_LOSS && std::isfinite(a.value) && a.value >= 0.0f;
    if (!known) {
        reject(m, io, RULE_CODE_UNKNOWN, {r});
        return;
    }
    // Opening counts as a setting only with a value: RULE_OPEN with 0 suits a plain pipe, but with
    // 0.9 the line needs a pump or a valve that takes a setting.
    const bool sets = a.code == RULE_SETTING || (a.code == RULE_OPEN && a.value > 0.0f);
    // Only a PRV or a PSV is held fully open.
    const bool psv = is_valve_kind(m, pipe_index_of(m, a.pipe), VALVE_PSV);
    if (a.code == RULE_OPEN_FULLY && !is_prv_line(m, a.pipe) && !psv) reject(m, io, RULE_CODE_UNKNOWN, {r});
    if (sets && !holds_pump(m, a.pipe) && !is_prv_line(m, a.pipe) && !holds_set_valve(m, a.pipe))
        reject(m, io, RULE_SETTING_WITHOUT_DEVICE, {r, a.pipe});
}

void read_actions(Model& m, FileUnits& io, int count, std::vector<RuleAction>& actions) {
    // The count is checked before the resize, because a negative one would turn into an enormous
    // unsigned size.
    check_count(io, "RULE ACTIONS", CLAUSES_MAX, count);
    actions.resize(std::size_t(count));
    for (RuleAction& a : actions) io.read(UNIT_INPUT, m.layouts().rule_action, {a.pipe, a.code, a.value});
}

// Records are taken strictly in the order rule, conditions, THEN actions, ELSE actions. The counts
// on the first record alone tell where each group ends, so a wrong count shifts all later reading.
void read_one_rule(Model& m, FileUnits& io, Rule& rule) {
    int32_t conditions = 0, then_count = 0, else_count = 0;
    io.read(UNIT_INPUT, m.layouts().rule, {conditions, then_count, else_count, rule.priority, rule.kind});
    check_count(io, "RULE CONDITIONS", CLAUSES_MAX, conditions);
    rule.conditions.resize(std::size_t(conditions));
    for (RuleCondition& c : rule.conditions)
        io.read(UNIT_INPUT, m.layouts().rule_condition,
                {c.joined_by_or, c.subject, c.number, c.relation, c.value, c.clock_start});
    read_actions(m, io, then_count, rule.then_actions);
    read_actions(m, io, else_count, rule.else_actions);
}

void check_rule(Model& m, FileUnits& io, int r, const Rule& rule) {
    const bool known_kind = rule.kind == RULE_AT_RULE_STEPS || rule.kind == RULE_CONTROL;
    // A control has one condition and one action, and no ELSE.
    const bool control_shape = rule.kind != RULE_CONTROL ||
                               (rule.conditions.size() == 1 && rule.then_actions.size() == 1 && rule.else_actions.empty());
    // A rule proper may have no actions, but needs at least one condition. A wrong shape ends the
    // check here with a single message.
    if (!known_kind || !control_shape || rule.conditions.empty() || !std::isfinite(rule.priority)) {
        reject(m, io, RULE_CODE_UNKNOWN, {r});
        return;
    }
    for (const RuleCondition& c : rule.conditions) check_condition(m, io, r, c);
    for (const auto* list : {&rule.then_actions, &rule.else_actions})
        for (const RuleAction& a : *list) check_action(m, io, r, a);
}

bool has_state(const RuleTableT& t, int p) {
    for (const RulePumpState& s : t.pumps)
        if (s.pipe == p) return true;
    return false;
}

// The pumps that rules set, with the data they were read with: every speed
// scales these.
void capture_rule_pumps(Model& m) {
    RuleTableT& t = m.RuleTable;
    for (const Rule& rule : t.rules)
        for (const auto* list : {&rule.then_actions, &rule.else_actions})
            for (const RuleAction& a : *list) {
                const int p = pipe_index_of(m, a.pipe);
                // A rejected pipe number still gets this far, hence the test for 0. A pump named
                // by several actions is captured once.
                if (p == 0 || m.PipeTable.pump_index[p] == 0 || has_state(t, p)) continue;
                const int k = m.PipeTable.pump_index[p];
                const auto& pt = m.PumpTable;
                RulePumpState s;
                s.pipe = p;
                // A curve pump has a nonzero exponent even when its fit failed, as fit_pump_curve
                // then sets 1. Its power entry holds the first point's flow, not a power, so 0 is
                // stored instead.
                const bool curve = pt.exponent[k] != 0.0f || pt.curve_points[k] != 0;
                s.power = curve ? 0.0f : pt.power[k];
                // Taken before any speed change, because enter_pump_speed overwrites these table
                // entries.
                const float points[6] = {pt.head1[k], pt.flow1[k], pt.head2[k], pt.flow2[k], pt.head3[k], pt.flow3[k]};
                std::copy(points, points + 6, s.points);
                // The first three points are already in s.points, so a curve of 5 points adds
                // entries 3 and 4, four floats in all. The curve table holds flows in internal
                // units, and the flow factor brings them back to input units like the rest.
                for (int i = 3; curve && i < pt.curve_points[k]; ++i) {
                    s.further.push_back(m.PumpCurve.head[pt.curve_first[k] + i]);
                    s.further.push_back(m.PumpCurve.flow[pt.curve_first[k] + i] * m.flow_factor);
                }
                t.pumps.push_back(std::move(s));
            }
}

}  // namespace

// Pipes, tanks and valves must be in their tables beforehand, since the checks look them up.
void read_rule_records(Model& m, FileUnits& io) {
    RuleTableT& t = m.RuleTable;
    // Clears rules, pump states and pending actions left by an earlier call, even when there are
    // no rules now.
    t = RuleTableT{};
    if (m.rule_count == 0) return;
    check_count(io, "RULES", m.field_max(), m.rule_count);
    t.rules.resize(std::size_t(m.rule_count));
    for (Rule& rule : t.rules) read_one_rule(m, io, rule);
    // A blank, negative or NaN step gives a tenth of the period, so 24 hours gives 2.4. An
    // infinite step passes this test and is caught by the next line.
    t.rule_step = m.rule_step_input > 0.0f ? m.rule_step_input : m.eps_period_input / 10.0f;
    if (!std::isfinite(t.rule_step) || !(t.rule_step > 0.0f)) t.rule_step = m.eps_period_input / 10.0f;
    io.write(UNIT_REPORT, RULES_LINE, {m.rule_count, t.rule_step});
    // Checking waits until all rules are read, so a rejected rule cannot disturb the reading of
    // the next. Messages count rules from 1.
    for (std::size_t r = 0; r < t.rules.size(); ++r) check_rule(m, io, int(r) + 1, t.rules[r]);
    capture_rule_pumps(m);
}

}  // namespace hydran
