// Variable-level tanks between solutions: the limitation of the time step,
// the level update and the tank status report. (The rule for full and
// empty tanks inside the trials is the solver's, solver/tank_rule.h.)
#include <algorithm>
#include <cmath>

#include "eps/eps.h"
#include "eps/eps_internal.h"

namespace hydran {

const char* const TANK_LINE_LAYOUT = "(2X,I4,4X,I5,4X,F11.2,F10.2,2X,F12.2,10X,F10.2)";

namespace {

constexpr const char* TANK_REPORT_TITLE = "(/' TANK STATUS REPORT' )";
constexpr const char* TANK_REPORT_HEADING =
    "(/' TANK NO.  CONN. PIPE  NET FLOW   ADJ. HGL  WATER SURFACE ELE. PROJECTED W.S.E.')";
// The marks overprint the blank gap of the tank line above them.
constexpr const char* TANK_FULL_MARK =
    "('+','                                                      - - FULL')";
constexpr const char* TANK_EMPTY_MARK =
    "('+','                                                      - - EMPTY  ')";

// Level update of tank k over the (limited) time step; writes its line of
// the status report and moves its water surface.
void update_tank_level(Model& m, FileUnits& io, int k, int p) {
    TankTableT& t = m.TankTable;
    t.status[k] = TANK_NORMAL;
    const int32_t old = m.PipeTable.closed[p];
    m.PipeTable.closed[p] = 0;

    const float level = m.PipeTable.fixed_grade[p];
    const float q = tank_net_inflow(m, k, p);
    float projected = level + tank_level_change(m, k, q, m.time_step);
    if (projected >= t.max_elevation[k]) {
        projected = t.max_elevation[k];
        m.PipeTable.closed[p] = 1;
    }
    if (t.min_elevation[k] >= projected) {
        projected = t.min_elevation[k];
        m.PipeTable.closed[p] = 1;
    }
    if (projected >= t.max_elevation[k]) t.status[k] = TANK_FULL;
    if (t.min_elevation[k] >= projected) t.status[k] = TANK_EMPTY;

    const int j = tank_junction(m, p);
    const float adjusted_hgl = j > 0 ? m.JunctionTable.grade[j] : 0.0f;
    io.write(UNIT_REPORT, TANK_LINE_LAYOUT, {k, int(t.pipe[k]), q, adjusted_hgl, level, projected});
    // The marks describe the level at the time of the report.
    if (level >= t.max_elevation[k]) io.write(UNIT_REPORT, TANK_FULL_MARK);
    if (t.min_elevation[k] >= level) io.write(UNIT_REPORT, TANK_EMPTY_MARK);

    m.PipeTable.fixed_grade[p] = projected;
    if (m.PipeTable.closed[p] != old) m.topology_changed = 1;
}

}  // namespace

float tank_net_inflow(const Model& m, int k, int p) {
    return tank_sign(m, p) * m.flow_factor * m.PipeTable.flow[p] + m.TankTable.external_flow[k];
}

bool has_volume_curve(const Model& m, int k) {
    return k >= 1 && k <= m.TankTable.curve_points.capacity() && m.TankTable.curve_points[k] >= 2;
}

namespace {

// The volume curve of tank k read either way: the value of `to` at the
// point where `from` has value v, on the straight line between the two
// points around it, carried on beyond the first and the last (as the peer
// carries a volume curve on beyond its ends).
float along_curve(const Model& m, int k, const Table<float>& from, const Table<float>& to, float v) {
    const int first = m.TankTable.curve_first[k], last = first + m.TankTable.curve_points[k] - 1;
    int a = first;
    while (a + 1 < last && v > from[a + 1]) ++a;
    const float span = from[a + 1] - from[a];
    if (span == 0.0f) return to[a + 1];
    return to[a] + (v - from[a]) * (to[a + 1] - to[a]) / span;
}

float volume_at(const Model& m, int k, float grade) {
    return along_curve(m, k, m.TankCurve.grade, m.TankCurve.volume, grade);
}
float grade_at(const Model& m, int k, float volume) {
    return along_curve(m, k, m.TankCurve.volume, m.TankCurve.grade, volume);
}

float tank_level(const Model& m, int k) {
    const int p = tank_pipe(m, k);
    return p != 0 ? m.PipeTable.fixed_grade[p] : 0.0f;
}

}  // namespace

float tank_level_change(const Model& m, int k, float q, float hours) {
    // No flow moves no water, also in a tank given without a diameter.
    if (q == 0.0f) return 0.0f;
    if (has_volume_curve(m, k)) {
        const float level = tank_level(m, k);
        const float volume = volume_at(m, k, level) + q * hours * 3600.0f / m.flow_factor;
        return grade_at(m, k, volume) - level;
    }
    const float d = m.TankTable.diameter[k];
    return q * hours * 3600.0f / (0.7854f * d * d * m.flow_factor);
}

float tank_hours_to(const Model& m, int k, float q, float target, float hours) {
    const float level = tank_level(m, k);
    if (has_volume_curve(m, k))
        return (volume_at(m, k, target) - volume_at(m, k, level)) * m.flow_factor / (q * 3600.0f);
    return (target - level) * hours / tank_level_change(m, k, q, hours);
}

namespace {

// The margin that carries a limited step just past the moment it was
// limited to, never past the end it already had (the period end or the
// next change time): time must not run backwards, nor step over a change.
float step_just_past(const Model& m, float step, float moment) {
    if (moment < 0.0f) moment = 0.0f;
    return step > moment ? std::min(step, moment + m.eps_period / 1000.0f) : step;
}

// The tank whose pipe has junction j at its network end, 0 for none.
int tank_at_junction(const Model& m, int j) {
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p != 0 && tank_junction(m, p) == j) return k;
    }
    return 0;
}

// Switch timing: the step ends just after the moment at which the grade of
// a switch's junction, moving with the level of the tank there, reaches
// the switch's next switching value.
float limited_switch_step(const Model& m, float step) {
    const int switches = std::min(m.switch_count, m.SwitchTable.junction.capacity());
    for (int s = 1; s <= switches; ++s) {
        const int j = junction_index_of(m, m.SwitchTable.junction[s]);
        if (j < 1 || j > m.junction_count) continue;
        const int k = tank_at_junction(m, j);
        if (k == 0) continue;
        const int p = tank_pipe(m, k);
        const float q = tank_net_inflow(m, k, p);
        const float change = tank_level_change(m, k, q, m.time_step);
        if (std::fabs(change) < 0.0001f) continue;
        const float rise_needed = m.SwitchTable.current_value[s] - m.JunctionTable.grade[j];
        // Only a grade moving towards the value reaches it.
        if (rise_needed == 0.0f || (rise_needed > 0.0f) != (change > 0.0f)) continue;
        const float moment = has_volume_curve(m, k)
                                 ? tank_hours_to(m, k, q, m.PipeTable.fixed_grade[p] + rise_needed, m.time_step)
                                 : rise_needed * m.time_step / change;
        step = step_just_past(m, step, moment);
    }
    return step;
}

}  // namespace

float limited_tank_step(const Model& m, bool* at_switch) {
    const TankTableT& t = m.TankTable;
    float step = m.time_step;
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        const float q = tank_net_inflow(m, k, p);
        const float change = tank_level_change(m, k, q, m.time_step);
        if (std::fabs(change) < 0.0001f) continue;
        float to_limit;
        if (q > 0.0f) {
            to_limit = tank_hours_to(m, k, q, t.max_elevation[k], m.time_step);
        } else if (q < 0.0f) {
            to_limit = tank_hours_to(m, k, q, t.min_elevation[k], m.time_step);
        } else {
            continue;
        }
        // A tank already beyond its limit has no time left, not a negative
        // one: time never runs backwards.
        step = step_just_past(m, step, to_limit);
    }
    const float tank_step = step;
    if (m.switch_timing != 0) step = limited_switch_step(m, step);
    if (at_switch != nullptr) *at_switch = step < tank_step;
    return step;
}

bool report_tanks_and_step(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT, TANK_REPORT_TITLE);
    io.write(UNIT_REPORT, TANK_REPORT_HEADING);
    bool at_switch = false;
    m.time_step = limited_tank_step(m, &at_switch);
    if (!m.RuleTable.empty()) {
        const float before_rules = m.time_step;
        m.time_step = limited_rule_step(m, m.time_step);
        if (m.time_step < before_rules) at_switch = false;
    }
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p != 0) update_tank_level(m, io, k, p);
    }
    return at_switch;
}

}  // namespace hydran
