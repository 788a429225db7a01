// Variable-level tanks: the full/empty rule inside the trials, the
// limitation of the time step, the level update and the tank status report.
#include <algorithm>
#include <cmath>

#include "eps/eps.h"
#include "eps/eps_internal.h"

namespace hydran {

namespace {

constexpr const char* TANK_REPORT_TITLE = "(/' TANK STATUS REPORT' )";
constexpr const char* TANK_REPORT_HEADING =
    "(/' TANK NO.  CONN. PIPE  NET FLOW   ADJ. HGL  WATER SURFACE ELE. PROJECTED W.S.E.')";
constexpr const char* TANK_LINE = "(2X,I4,4X,I5,4X,F11.2,F10.2,2X,F12.2,10X,F10.2)";
// The marks overprint the blank gap of the tank line above them.
constexpr const char* TANK_FULL_MARK =
    "('+','                                                      - - FULL')";
constexpr const char* TANK_EMPTY_MARK =
    "('+','                                                      - - EMPTY  ')";

constexpr int STATUS_NORMAL = 0;
constexpr int STATUS_FULL = 1;
constexpr int STATUS_EMPTY = 2;

int tank_limit(const Model& m) { return std::min(m.tank_count, m.TankTable.pipe.capacity()); }

// Junction at the network end of a tank pipe.
int tank_junction(const Model& m, int p) {
    return m.PipeTable.node2[p] == 0 ? m.PipeTable.node1[p] : m.PipeTable.node2[p];
}

// Level update of tank k over the (limited) time step; writes its line of
// the status report and moves its water surface.
void update_tank_level(Model& m, Units& io, int k, int p) {
    TankTableT& t = m.TankTable;
    t.status[k] = STATUS_NORMAL;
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
    if (projected >= t.max_elevation[k]) t.status[k] = STATUS_FULL;
    if (t.min_elevation[k] >= projected) t.status[k] = STATUS_EMPTY;

    const int j = tank_junction(m, p);
    const float adjusted_hgl = j > 0 ? m.JunctionTable.grade[j] : 0.0f;
    io.write(UNIT_REPORT, TANK_LINE, {k, int(t.pipe[k]), q, adjusted_hgl, level, projected});
    // The marks describe the level at the time of the report.
    if (level >= t.max_elevation[k]) io.write(UNIT_REPORT, TANK_FULL_MARK);
    if (t.min_elevation[k] >= level) io.write(UNIT_REPORT, TANK_EMPTY_MARK);

    m.PipeTable.fixed_grade[p] = projected;
    if (m.PipeTable.closed[p] != old) m.topology_changed = 1;
}

}  // namespace

int tank_pipe(const Model& m, int k) {
    const int p = pipe_index_of(m, m.TankTable.pipe[k]);
    if (p == 0) return 0;
    // A tank sits at the fixed grade end of its pipe; a pipe between two
    // junctions cannot carry one.
    if (m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0) return 0;
    return p;
}

float tank_sign(const Model& m, int p) { return m.PipeTable.node2[p] == 0 ? 1.0f : -1.0f; }

float tank_net_inflow(const Model& m, int k, int p) {
    return tank_sign(m, p) * m.flow_factor * m.PipeTable.flow[p] + m.TankTable.external_flow[k];
}

float tank_level_change(const Model& m, int k, float q, float hours) {
    // No flow moves no water, also in a tank given without a diameter.
    if (q == 0.0f) return 0.0f;
    const float d = m.TankTable.diameter[k];
    return q * hours * 3600.0f / (0.7854f * d * d * m.flow_factor);
}

float limited_tank_step(const Model& m) {
    const TankTableT& t = m.TankTable;
    float step = m.time_step;
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        const float level = m.PipeTable.fixed_grade[p];
        const float q = tank_net_inflow(m, k, p);
        const float change = tank_level_change(m, k, q, m.time_step);
        if (std::fabs(change) < 0.0001f) continue;
        float to_limit;
        if (q > 0.0f) {
            to_limit = (t.max_elevation[k] - level) * m.time_step / change;
        } else if (q < 0.0f) {
            to_limit = (t.min_elevation[k] - level) * m.time_step / change;
        } else {
            continue;
        }
        // A tank already beyond its limit has no time left, not a negative
        // one: time never runs backwards.
        if (to_limit < 0.0f) to_limit = 0.0f;
        // The margin carries the step just past the moment the tank fills
        // or empties, never past the end it already had (the period end or
        // the next change time): time must not run backwards, nor step over
        // a change.
        if (step > to_limit) step = std::min(step, to_limit + m.eps_period / 1000.0f);
    }
    return step;
}

void apply_tank_limits_in_trial(Model& m) {
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int status = m.TankTable.status[k];
        if (status == STATUS_NORMAL) continue;
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        // For a closed line the trials leave its equivalent flow here.
        const float into_tank = tank_sign(m, p) * m.PipeTable.flow[p];
        const int32_t old = m.PipeTable.closed[p];
        const bool reopen = (status == STATUS_FULL && into_tank <= 0.0f) ||
                            (status == STATUS_EMPTY && into_tank >= 0.0f);
        m.PipeTable.closed[p] = reopen ? 0 : 1;
        if (m.PipeTable.closed[p] != old) m.topology_changed = 1;
    }
}

void report_tanks_and_step(Model& m, Units& io) {
    io.write(UNIT_REPORT, TANK_REPORT_TITLE);
    io.write(UNIT_REPORT, TANK_REPORT_HEADING);
    m.time_step = limited_tank_step(m);
    for (int k = 1; k <= tank_limit(m); ++k) {
        const int p = tank_pipe(m, k);
        if (p != 0) update_tank_level(m, io, k, p);
    }
}

}  // namespace hydran
