// The valve records: flow control valves, pressure sustaining valves,
// pressure breaker valves and general purpose valves on lines of the pipe
// data. Older files have none
// (their option record leaves the count blank).
#include <cmath>

#include "network/card_layouts.h"
#include "network/input.h"
#include "network/input_checks.h"

namespace hydran {

namespace {

constexpr const char* NO_PIPE_LAYOUT =
    "(/' *** VALVE RECORD',I3,' NAMES PIPE',I5,' WHICH IS NOT IN THE PIPE DATA ***')";
constexpr const char* KIND_LAYOUT =
    "(/' *** VALVE RECORD',I3,' HAS KIND',I3,' - ONLY 1 (FCV), 2 (PSV), 3 (PBV) AND 4 (GPV) ARE KNOWN ***')";
constexpr const char* PSV_ENDS_LAYOUT =
    "(/' *** VALVE RECORD',I3,' PUTS A PSV ON LINE',I5,' WHICH DOES NOT JOIN TWO JUNCTIONS ***')";
constexpr const char* TAKEN_LAYOUT =
    "(/' *** VALVE RECORD',I3,' NAMES LINE',I5,' WHICH HOLDS A PUMP, A PRV OR ANOTHER VALVE ***')";
constexpr const char* SETTING_LAYOUT =
    "(/' *** VALVE RECORD',I3,' HAS A NEGATIVE OR NO FINITE SETTING ***')";
constexpr const char* CURVE_LAYOUT =
    "(/' *** VALVE RECORD',I3,' HAS A CURVE THAT IS NOT SUITABLE - AT LEAST 2 POINTS, FLOWS RISING, NO HEAD LOSS NEGATIVE ***')";

void size_valve_table(Model& m, int n) {
    auto& v = m.ValveTable;
    for (Table<int32_t>* t : {&v.pipe, &v.kind, &v.active, &v.switches, &v.curve_first, &v.curve_points,
                              &v.fed_junction})
        m.grow(*t, n, "VALVE TABLE");
    for (Table<float>* t : {&v.setting, &v.head_difference}) m.grow(*t, n, "VALVE TABLE");
}

// The points of valve k's curve, four to a record: flows in the data
// set's unit, head losses in feet or metres. False when they do not suit.
bool read_valve_curve(Model& m, FileUnits& io, int k, int points) {
    auto& c = m.ValveCurve;
    const int first = m.valve_curve_point_count + 1;
    m.ValveTable.curve_first[k] = first;
    m.ValveTable.curve_points[k] = points;
    m.grow(c.flow, first + points - 1, "VALVE CURVES");
    m.grow(c.head, first + points - 1, "VALVE CURVES");
    for (int n = 0; n < points; n += 4) {
        float v[8] = {};
        io.read(UNIT_INPUT, card_layout::VALVE_CURVE_POINTS, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        for (int j = 0; j < 4 && n + j < points; ++j) {
            c.flow[first + n + j] = v[2 * j] / m.flow_factor;
            c.head[first + n + j] = v[2 * j + 1];
        }
    }
    m.valve_curve_point_count += points;
    bool suitable = points >= 2;
    for (int s = first; s < first + points; ++s) {
        suitable = suitable && std::isfinite(c.flow[s]) && std::isfinite(c.head[s]) && c.head[s] >= 0.0f;
        if (s > first) suitable = suitable && c.flow[s] > c.flow[s - 1];
    }
    return suitable;
}

void echo_valve(const Model& m, FileUnits& io, int k, int number) {
    const auto& v = m.ValveTable;
    if (v.kind[k] == VALVE_FCV)
        io.write(UNIT_REPORT, "(' THERE IS A FCV IN LINE ',I4,' SET AT A FLOW OF',F10.2)",
                 {number, v.setting[k] * m.flow_factor});
    else if (v.kind[k] == VALVE_PSV)
        io.write(UNIT_REPORT, "(' THERE IS A PSV IN LINE ',I4,' HOLDING A GRADE OF',F8.2,' AT ITS FIRST NODE')",
                 {number, v.setting[k]});
    else if (v.kind[k] == VALVE_PBV)
        io.write(UNIT_REPORT, "(' THERE IS A PBV IN LINE ',I4,' SET AT A HEAD LOSS OF',F8.2)", {number, v.setting[k]});
    else
        io.write(UNIT_REPORT, "(' THERE IS A GPV IN LINE ',I4,' WITH A HEAD LOSS CURVE OF',I3,' POINTS')",
                 {number, int(v.curve_points[k])});
}

// Valve k as read: its line must be a plain line of the data set, its kind
// known and its setting usable.
bool valve_suits(Model& m, FileUnits& io, int k, int number, int kind, float setting) {
    const int p = pipe_index_of(m, number);
    if (p == 0) {
        io.write(UNIT_REPORT, NO_PIPE_LAYOUT, {k, number});
        return false;
    }
    if (kind != VALVE_FCV && kind != VALVE_PSV && kind != VALVE_PBV && kind != VALVE_GPV) {
        io.write(UNIT_REPORT, KIND_LAYOUT, {k, kind});
        return false;
    }
    if (m.PipeTable.pump_index[p] != 0 || m.PipeTable.valve_index[p] != 0 || is_prv_line(m, number)) {
        io.write(UNIT_REPORT, TAKEN_LAYOUT, {k, number});
        return false;
    }
    if (kind == VALVE_PSV && (m.PipeTable.node1[p] == 0 || m.PipeTable.node2[p] == 0)) {
        io.write(UNIT_REPORT, PSV_ENDS_LAYOUT, {k, number});
        return false;
    }
    if (kind == VALVE_PSV ? !std::isfinite(setting) : kind != VALVE_GPV && !(std::isfinite(setting) && setting >= 0.0f)) {
        io.write(UNIT_REPORT, SETTING_LAYOUT, {k});
        return false;
    }
    return true;
}

// A PSV holds the grade at its line's first junction: the line becomes a
// fixed grade pipe from that junction to a fixed grade node at the
// setting, and stays in the row of its second junction, which it feeds (as
// a PRV's line stays in the row of the junction upstream of it). It closes
// against reverse flow, when the grade upstream falls below the setting:
// its line is a check valve.
void enter_psv_line(Model& m, int k, int p, float grade) {
    auto& t = m.PipeTable;
    const int upstream = t.node1[p];
    m.ValveTable.fed_junction[k] = t.node2[p];
    t.node2[p] = 0;
    t.fixed_grade[p] = grade;
    t.topo_mark[p] = 2;
    if (t.type_code[p] == 0) t.type_code[p] = 1;
    m.fgn_count += 1;
    m.grow(m.FgnTable.junction, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.grow(m.FgnTable.pipe, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.FgnTable.junction[m.fgn_count] = m.JunctionTable.number[upstream];
    m.FgnTable.pipe[m.fgn_count] = p;
    m.fgn_count_less_one = m.fgn_count - 1;
}

}  // namespace

void read_valve_records(Model& m, FileUnits& io) {
    if (m.valve_count == 0) return;
    check_count(io, "VALVES", m.field_max(), m.valve_count);
    size_valve_table(m, m.valve_count);
    auto& v = m.ValveTable;
    for (int k = 1; k <= m.valve_count; ++k) {
        int32_t number = 0, kind = 0, points = 0;
        float setting = 0.0f;
        io.read(UNIT_INPUT, m.layouts().valve, {number, kind, setting, points});
        v.kind[k] = kind;
        v.setting[k] = kind == VALVE_FCV ? setting / m.flow_factor : setting;
        v.active[k] = 0;
        v.curve_points[k] = 0;
        v.head_difference[k] = 0.0f;
        const bool curve_read = kind != VALVE_GPV || (points >= 0 && points <= m.field_max() &&
                                                      read_valve_curve(m, io, k, points));
        if (!valve_suits(m, io, k, number, kind, setting)) {
            m.stop_flag = 1;
            v.pipe[k] = 0;
            continue;
        }
        if (!curve_read) {
            io.write(UNIT_REPORT, CURVE_LAYOUT, {k});
            m.stop_flag = 1;
            v.pipe[k] = 0;
            continue;
        }
        const int p = pipe_index_of(m, number);
        v.pipe[k] = p;
        m.PipeTable.valve_index[p] = k;
        if (kind == VALVE_PSV) enter_psv_line(m, k, p, setting);
        if (m.echo_level == 0) echo_valve(m, io, k, number);
    }
}

}  // namespace hydran
