// Rules and controls of an EPS. After a solution the step to the next one
// is walked in rule steps with the tank levels moving on the flows just
// solved; the first rule moment at which the rules would change a line
// ends the step there, and their actions are taken at the next solution.
// Controls are looked at before every solution, and a control on a tank's
// level ends the step at the moment the level reaches its value.
#include <algorithm>
#include <cmath>
#include <vector>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "network/input.h"
#include "network/open_lines.h"
#include "network/pipe_formulas.h"
#include "network/valve_laws.h"

namespace hydran {

namespace {

constexpr const char* RULE_OPENS = "(/' ',A7,I5,' OPENS PIPE',I6,' AT',F10.4,' HOURS')";
constexpr const char* RULE_CLOSES = "(/' ',A7,I5,' CLOSES PIPE',I6,' AT',F10.4,' HOURS')";
constexpr const char* RULE_SETS = "(/' ',A7,I5,' SETS PIPE',I6,' TO',F10.4,' AT',F10.4,' HOURS')";

// Settings and values closer than this are the same.
constexpr float SAME_SETTING = 1.0e-4f;
// A level control holds within this of its level, so that the step that
// ends where the level reaches it (in single precision) meets it.
constexpr float LEVEL_TOLERANCE = 0.0005f;
// A step shorter than this (hours) is no step: a control whose level is
// already met does not stop time.
constexpr double SHORTEST_STEP = 1.0e-6;
// Steps of one period that rules and controls may end, beyond the
// solutions of the period: enough for a rule at every rule step and more,
// while a chattering control still ends the run.
constexpr int RULE_MOMENTS_MAX = 240;
constexpr double RULE_MOMENTS_PER_STEP_MAX = 10000.0;

// The state a rule looks at: the tank levels at its moment, the clock, and
// the hours since the last moment.
struct Moment {
    std::vector<float> levels;  // by tank, 1 up
    double time = 0, since_last = 0;
};

Moment moment_now(const Model& m) {
    Moment now;
    now.levels.assign(std::size_t(tank_limit(m)) + 1, 0.0f);
    for (int k = 1; k <= tank_limit(m); ++k)
        if (int p = tank_pipe(m, k); p != 0) now.levels[std::size_t(k)] = m.PipeTable.fixed_grade[p];
    now.time = m.clock_hours;
    return now;
}

// The levels `hours` after the last solution, on its flows, within the
// tanks' limits.
void move_levels(const Model& m, Moment& at, float hours) {
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        const float level = m.PipeTable.fixed_grade[p];
        const float moved = level + tank_level_change(m, k, tank_net_inflow(m, k, p), hours);
        at.levels[std::size_t(k)] = std::clamp(moved, std::min(level, m.TankTable.min_elevation[k]),
                                               std::max(level, m.TankTable.max_elevation[k]));
    }
}

const RulePumpState* pump_state(const Model& m, int p) {
    for (const RulePumpState& s : m.RuleTable.pumps)
        if (s.pipe == p) return &s;
    return nullptr;
}

int prv_of_line(const Model& m, int number) {
    for (int k = 1; k <= m.prv_count && k <= m.PrvTable.line.capacity(); ++k)
        if (m.PrvTable.line[k] == number) return k;
    return 0;
}

bool closed_by_control(const Model& m, int p) { return m.PipeTable.type_code[p] == 2; }

// A PRV or PSV that a rule holds fully open.
bool held_open(const Model& m, int p) {
    const OpenLine* o = open_line_of_valve(m, p);
    return o != nullptr && o->held_open;
}

// A PRV or PSV with an open line that stands closed, by a rule or by its
// grades.
bool valve_closed(const Model& m, int p) {
    const OpenLine* o = open_line_of_valve(m, p);
    if (o == nullptr) return closed_by_control(m, p);
    return m.PipeTable.closed[o->valve_line] != 0 && m.PipeTable.closed[o->open_line] != 0;
}

// Holds the valve of line p open, or lets it go (false); a line with no
// open line is left as it is.
void set_held_open(Model& m, int p, bool held) {
    if (OpenLine* o = open_line_of_valve(m, p)) o->held_open = held;
}

// A pump's speed, a PRV's or PSV's grade, an FCV's flow (flow units), a
// PBV's head.
float setting_of(const Model& m, int p) {
    if (const int k = prv_of_line(m, m.PipeTable.number[p]); k != 0) return m.PrvTable.grade[k];
    if (const int k = setting_valve_of(m, p); k != 0) return valve_setting(m, k);
    if (closed_by_control(m, p)) return 0.0f;
    const RulePumpState* s = pump_state(m, p);
    return s ? s->speed : 1.0f;
}

// The peer's comparisons within a tolerance: BELOW and ABOVE hold up to
// the tolerance beyond the value (a level at the value is below and above
// it), AT MOST and AT LEAST only as far as the tolerance short of it.
bool compares(float x, int relation, float v, float tolerance = SAME_SETTING) {
    switch (relation) {
    case RULE_EQUAL: return std::fabs(x - v) <= tolerance;
    case RULE_NOT_EQUAL: return std::fabs(x - v) >= tolerance;
    case RULE_BELOW: return x <= v + tolerance;
    case RULE_ABOVE: return x >= v - tolerance;
    case RULE_AT_MOST: return x <= v - tolerance;
    case RULE_AT_LEAST: return x >= v + tolerance;
    default: return false;
    }
}

// The tolerance of heads and levels: a thousandth of a foot.
float head_tolerance(const Model& m) { return m.unit_code == 3 ? 0.001f * 0.3048f : 0.001f; }
// The tolerance of flows: a thousandth of a cubic foot a second, in the
// data set's flow unit.
float flow_tolerance(const Model& m) {
    return (m.unit_code == 3 ? 0.001f * 0.0283168f : 0.001f) * m.flow_factor;
}

// A time "is" a value when the value fell since the last moment (rule
// moments need not meet it exactly); at a solution, when they meet.
bool time_compares(double t, double since_last, int relation, double v) {
    const double tolerance = CHANGE_TIME_TOLERANCE;
    const bool met = since_last > 0.0 ? v > t - since_last + tolerance && v <= t + tolerance
                                      : std::fabs(t - v) <= tolerance;
    switch (relation) {
    case RULE_EQUAL: return met;
    case RULE_NOT_EQUAL: return !met;
    case RULE_BELOW: return t < v - tolerance;
    case RULE_ABOVE: return t > v + tolerance;
    case RULE_AT_MOST: return t <= v + tolerance;
    case RULE_AT_LEAST: return t >= v - tolerance;
    default: return false;
    }
}

bool clock_compares(double clock, double since_last, int relation, double v) {
    if (relation != RULE_EQUAL && relation != RULE_NOT_EQUAL) return time_compares(clock, since_last, relation, v);
    // The window since the last moment may reach back over midnight.
    bool met = time_compares(clock, since_last, RULE_EQUAL, v) ||
               (clock - since_last < 0.0 && time_compares(clock + 24.0, since_last, RULE_EQUAL, v)) ||
               (since_last == 0.0 && time_compares(clock - 24.0, 0.0, RULE_EQUAL, v));
    return relation == RULE_EQUAL ? met : !met;
}

bool level_compares(float level, int relation, float v) {
    if (relation == RULE_BELOW || relation == RULE_AT_MOST) return level <= v + LEVEL_TOLERANCE;
    if (relation == RULE_ABOVE || relation == RULE_AT_LEAST) return level >= v - LEVEL_TOLERANCE;
    return compares(level, relation, v, LEVEL_TOLERANCE);
}

// Junction j's demand in the data set's flow unit, a withdrawal positive
// (the tables hold a withdrawal negative).
float demand_of(const Model& m, int j) { return -m.JunctionTable.demand[j] * m.flow_factor; }

float system_demand(const Model& m) {
    float sum = 0.0f;
    for (int j = 1; j <= m.junction_count; ++j) sum += demand_of(m, j);
    return sum;
}

// Hours a tank's fill and drain times are compared within.
constexpr float SAME_HOURS = 0.001f;

// The hours until tank k, at the level of the moment, is full (`fill`) or
// empty at the flow of the last solution; negative while it does not fill
// (or drain): then no condition on that time holds, as with the peer.
float tank_hours_left(const Model& m, int k, const Moment& at, bool fill) {
    const int p = tank_pipe(m, k);
    if (p == 0) return -1.0f;
    const float q = tank_net_inflow(m, k, p);
    const float least = 1.0e-6f * m.flow_factor;
    if (fill ? q <= least : q >= -least) return -1.0f;
    const float limit = fill ? m.TankTable.max_elevation[k] : m.TankTable.min_elevation[k];
    // Both from the level of the last solution: their difference is the
    // time from the moment's level.
    return tank_hours_to(m, k, q, limit, 1.0f) - tank_hours_to(m, k, q, at.levels[std::size_t(k)], 1.0f);
}

bool condition_holds(const Model& m, const RuleCondition& c, const Moment& at, bool control) {
    switch (c.subject) {
    case RULE_JUNCTION_GRADE: {
        const int j = junction_index_of(m, c.number);
        // A grade of exactly 0 is one not computed yet.
        return j != 0 && m.JunctionTable.grade[j] != 0.0f &&
               compares(m.JunctionTable.grade[j], c.relation, c.value, head_tolerance(m));
    }
    case RULE_TANK_LEVEL: {
        const float level = at.levels[std::size_t(c.number)];
        return control ? level_compares(level, c.relation, c.value) : compares(level, c.relation, c.value, head_tolerance(m));
    }
    case RULE_PIPE_FLOW: {
        const int p = pipe_index_of(m, c.number);
        const float flow = m.PipeTable.closed[p] != 0 ? 0.0f : m.PipeTable.flow[p] * m.flow_factor;
        return compares(flow, c.relation, c.value, flow_tolerance(m));
    }
    case RULE_PIPE_STATUS: {
        const int p = pipe_index_of(m, c.number);
        return compares(m.PipeTable.closed[p] != 0 ? 0.0f : 1.0f, c.relation == RULE_EQUAL ? RULE_EQUAL : RULE_NOT_EQUAL,
                        c.value, 0.5f);
    }
    case RULE_PIPE_SETTING: {
        const int p = pipe_index_of(m, c.number);
        const int valve = setting_valve_of(m, p);
        const bool flow = valve != 0 && m.ValveTable.kind[valve] == VALVE_FCV;
        return compares(setting_of(m, p), c.relation, c.value, flow ? flow_tolerance(m) : SAME_SETTING);
    }
    case RULE_JUNCTION_DEMAND: {
        const int j = junction_index_of(m, c.number);
        return j != 0 && compares(demand_of(m, j), c.relation, c.value, flow_tolerance(m));
    }
    case RULE_TANK_FILL_TIME:
    case RULE_TANK_DRAIN_TIME: {
        const float hours = tank_hours_left(m, c.number, at, c.subject == RULE_TANK_FILL_TIME);
        return hours >= 0.0f && compares(hours, c.relation, c.value, SAME_HOURS);
    }
    case RULE_FIXED_GRADE:
        return compares(m.PipeTable.fixed_grade[pipe_index_of(m, c.number)], c.relation, c.value, head_tolerance(m));
    case RULE_SYSTEM_DEMAND: return compares(system_demand(m), c.relation, c.value, flow_tolerance(m));
    case RULE_TIME: return time_compares(at.time, at.since_last, c.relation, c.value);
    case RULE_CLOCK_TIME:
        return clock_compares(std::fmod(double(c.clock_start) + at.time, 24.0), at.since_last, c.relation, c.value);
    default: return false;
    }
}

// The conditions read from left to right: an OR joins a condition to all
// that stand before it, so "A OR B AND C" is "(A OR B) AND C".
bool conditions_hold(const Model& m, const Rule& rule, const Moment& at) {
    bool result = true;
    for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
        const RuleCondition& c = rule.conditions[i];
        if (i > 0 && c.joined_by_or != 0) {
            if (!result) result = condition_holds(m, c, at, rule.kind == RULE_CONTROL);
        } else {
            if (!result) return false;
            result = condition_holds(m, c, at, rule.kind == RULE_CONTROL);
        }
    }
    return result;
}

// Whether the action would change its line.
bool action_changes(const Model& m, const PendingAction& a) {
    const int p = a.pipe;
    switch (a.code) {
    // Opening an open line changes nothing, whatever speed its pump runs at.
    case RULE_OPEN: return closed_by_control(m, p) || held_open(m, p);
    // A valve without an open line opens as by RULE_OPEN.
    case RULE_OPEN_FULLY: return closed_by_control(m, p) || valve_closed(m, p);
    case RULE_CLOSE: return !closed_by_control(m, p);
    case RULE_MINOR_LOSS: return closed_by_control(m, p) || std::fabs(m.PipeTable.minor_k[p] - a.value) > SAME_SETTING;
    // A valve held open has no setting of its own: any setting makes it
    // hold one again.
    case RULE_SETTING: return held_open(m, p) || std::fabs(setting_of(m, p) - a.value) > SAME_SETTING;
    default: return false;
    }
}

int32_t type_code_when_open(const Model& m, int p) {
    for (const auto& [pipe, type] : m.RuleTable.open_type)
        if (pipe == p) return type;
    // A curve pump's line passes flow one way only, as its pump record made it.
    const int k = m.PipeTable.pump_index[p];
    return k != 0 && m.PumpTable.exponent[k] != 0.0f ? 1 : 0;
}

void close_line(Model& m, int p) {
    if (!closed_by_control(m, p)) {
        auto& open = m.RuleTable.open_type;
        open.erase(std::remove_if(open.begin(), open.end(), [&](const auto& e) { return e.first == p; }), open.end());
        open.emplace_back(p, m.PipeTable.type_code[p]);
    }
    m.PipeTable.type_code[p] = 2;
    if (m.PipeTable.closed[p] == 0) m.topology_changed = 1;
    m.PipeTable.closed[p] = 1;
}

void open_line(Model& m, int p) {
    if (!closed_by_control(m, p)) return;
    m.PipeTable.type_code[p] = type_code_when_open(m, p);
    if (m.PipeTable.closed[p] != 0) m.topology_changed = 1;
    m.PipeTable.closed[p] = 0;
}

void set_speed(Model& m, int p, float speed) {
    RulePumpState* s = nullptr;
    for (RulePumpState& e : m.RuleTable.pumps)
        if (e.pipe == p) s = &e;
    if (s == nullptr || m.PipeTable.pump_index[p] == 0) return;
    s->speed = speed;
    PumpPoints pt;
    const float head = speed * speed;
    pt.h1 = s->points[0] * head, pt.q1 = s->points[1] * speed;
    pt.h2 = s->points[2] * head, pt.q2 = s->points[3] * speed;
    pt.h3 = s->points[4] * head, pt.q3 = s->points[5] * speed;
    for (std::size_t i = 0; i + 1 < s->further.size(); i += 2)
        pt.further.push_back({s->further[i] * head, s->further[i + 1] * speed});
    enter_pump_speed(m, m.PipeTable.pump_index[p], s->power * head * speed, pt);
}

// Line p's minor loss coefficient k, as its pipe record would give it.
void set_minor_loss(Model& m, int p, float k) {
    m.PipeTable.minor_k[p] = k;
    m.PipeTable.minor_coef[p] = minor_loss_coefficient(m.dw_constant, k, m.PipeTable.diameter[p]);
}

void take_action(Model& m, FileUnits& io, const PendingAction& a) {
    const int p = a.pipe;
    // Both names fill the seven columns of their field.
    const char* who = m.RuleTable.rules[std::size_t(a.rule - 1)].kind == RULE_CONTROL ? "CONTROL" : "RULE   ";
    const int number = m.PipeTable.number[p];
    const float time = m.eps_time;
    const int prv = prv_of_line(m, number);
    const int valve = setting_valve_of(m, p);
    const bool was_held = held_open(m, p);
    set_held_open(m, p, a.code == RULE_OPEN_FULLY);
    if (a.code == RULE_CLOSE || (a.code == RULE_SETTING && prv == 0 && valve == 0 && a.value == 0.0f)) {
        close_line(m, p);
        io.write(UNIT_REPORT, RULE_CLOSES, {Out::chars(who, 7), a.rule, number, time});
        return;
    }
    if (a.code == RULE_MINOR_LOSS) {
        set_minor_loss(m, p, a.value);
    } else if (a.code == RULE_SETTING && prv != 0) {
        m.PrvTable.grade[prv] = a.value;
        m.PipeTable.fixed_grade[p] = a.value;
    } else if (a.code == RULE_SETTING && valve != 0) {
        set_valve_setting(m, valve, a.value);
    } else if (a.value > 0.0f) {
        set_speed(m, p, a.value);
    }
    const bool opens = closed_by_control(m, p) || a.code == RULE_OPEN_FULLY || was_held;
    open_line(m, p);
    if ((a.code == RULE_OPEN || a.code == RULE_OPEN_FULLY) && opens)
        io.write(UNIT_REPORT, RULE_OPENS, {Out::chars(who, 7), a.rule, number, time});
    else
        io.write(UNIT_REPORT, RULE_SETS, {Out::chars(who, 7), a.rule, number, a.value, time});
}

PendingAction pending_of(const Model& m, int rule, const RuleAction& a) {
    return {rule, pipe_index_of(m, a.pipe), a.code, a.value};
}

// The actions the rules take at a moment: for each line that of the rule
// of highest priority, the first such rule where priorities are equal;
// only those that change their line.
std::vector<PendingAction> rule_actions_at(const Model& m, const Moment& at) {
    std::vector<PendingAction> chosen;
    std::vector<float> priority;
    const auto& rules = m.RuleTable.rules;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].kind != RULE_AT_RULE_STEPS) continue;
        const auto& actions = conditions_hold(m, rules[r], at) ? rules[r].then_actions : rules[r].else_actions;
        for (const RuleAction& a : actions) {
            const PendingAction pa = pending_of(m, int(r) + 1, a);
            auto same = std::find_if(chosen.begin(), chosen.end(), [&](const PendingAction& c) { return c.pipe == pa.pipe; });
            if (same == chosen.end()) {
                chosen.push_back(pa);
                priority.push_back(rules[r].priority);
            } else if (rules[r].priority > priority[std::size_t(same - chosen.begin())]) {
                *same = pa;
                priority[std::size_t(same - chosen.begin())] = rules[r].priority;
            }
        }
    }
    std::erase_if(chosen, [&](const PendingAction& a) { return !action_changes(m, a); });
    return chosen;
}

// The hours until a control's tank level or time is met within `step`, or
// a negative value.
double control_moment(const Model& m, const Rule& rule, float step) {
    const RuleCondition& c = rule.conditions.front();
    if (!action_changes(m, pending_of(m, 0, rule.then_actions.front()))) return -1.0;
    if (c.subject == RULE_TIME || c.subject == RULE_CLOCK_TIME) {
        double left = double(c.value) - m.clock_hours;
        // A clock time comes every day.
        if (c.subject == RULE_CLOCK_TIME) left = std::fmod(std::fmod(left - double(c.clock_start), 24.0) + 24.0, 24.0);
        return left > SHORTEST_STEP && left < step ? left : -1.0;
    }
    if (c.subject != RULE_TANK_LEVEL) return -1.0;
    const int k = c.number;
    const int p = tank_pipe(m, k);
    if (p == 0) return -1.0;
    const float q = tank_net_inflow(m, k, p);
    const float change = tank_level_change(m, k, q, step);
    const float needed = c.value - m.PipeTable.fixed_grade[p];
    const bool rising = c.relation == RULE_ABOVE || c.relation == RULE_AT_LEAST;
    const bool falling = c.relation == RULE_BELOW || c.relation == RULE_AT_MOST;
    if (std::fabs(change) < 0.0001f || !((rising && change > 0.0f && needed > 0.0f) || (falling && change < 0.0f && needed < 0.0f)))
        return -1.0;
    const double hours = has_volume_curve(m, k) ? double(tank_hours_to(m, k, q, c.value, step))
                                                          : double(needed) * step / change;
    return hours > SHORTEST_STEP && hours <= step ? hours : -1.0;
}

}  // namespace

void take_rule_actions(Model& m, FileUnits& io) {
    RuleTableT& t = m.RuleTable;
    if (t.empty()) return;
    std::vector<PendingAction> actions;
    actions.swap(t.pending);
    for (const PendingAction& a : actions)
        if (action_changes(m, a)) take_action(m, io, a);
    const Moment now = moment_now(m);
    for (std::size_t r = 0; r < t.rules.size(); ++r) {
        const Rule& rule = t.rules[r];
        if (rule.kind != RULE_CONTROL || !conditions_hold(m, rule, now)) continue;
        const PendingAction a = pending_of(m, int(r) + 1, rule.then_actions.front());
        if (action_changes(m, a)) take_action(m, io, a);
    }
}

float limited_rule_step(Model& m, float step) {
    RuleTableT& t = m.RuleTable;
    t.pending.clear();
    if (t.empty() || !(step > 0.0f)) return step;
    double end = step;  // hours after the solution
    for (const Rule& rule : t.rules)
        if (rule.kind == RULE_CONTROL)
            if (const double h = control_moment(m, rule, step); h > 0.0 && h < end) end = h;
    // The rule moments: the multiples of the rule step within the step, and
    // its end.
    // A rule step far below the step (a data file may ask for 0.0001 h in
    // periods of 1000 h) is taken as a ten-thousandth of the step, so that
    // no step is walked in more moments than that.
    const double rs = std::max(double(t.rule_step), double(step) / RULE_MOMENTS_PER_STEP_MAX), now = m.clock_hours;
    Moment at = moment_now(m);
    double last = 0.0;
    double next = (std::floor((now + SHORTEST_STEP) / rs) + 1.0) * rs - now;
    bool found = false;
    while (!found) {
        const double h = std::min(next, end);
        move_levels(m, at, float(h));
        at.time = now + h;
        at.since_last = h - last;
        t.pending = rule_actions_at(m, at);
        found = !t.pending.empty();
        if (found && h < end) end = h;
        last = h;
        if (h >= end) break;
        next += rs;
    }
    if (end < double(step) - SHORTEST_STEP) {
        if (t.moments < RULE_MOMENTS_MAX) ++t.moments;
        return float(end);
    }
    return step;
}

}  // namespace hydran
