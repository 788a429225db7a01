// What the control valves of the valve records do to their lines, shared
// by the trials and the report: an FCV holds its line's flow at its
// setting while the grades allow it, a PBV loses its setting whatever the
// flow (unless its minor loss at that flow is larger), a GPV loses the head
// its curve gives for the flow.
#pragma once

#include <cmath>

#include "network/model.h"

namespace hydran {

// The valve of line p, 0 for none (a pipe table filled without the valve
// records, as tests do, holds none).
inline int valve_of(const Model& m, int p) {
    return p <= m.PipeTable.valve_index.capacity() ? m.PipeTable.valve_index[p] : 0;
}

// The valve of line p that takes a setting, as rules set it (an FCV, PSV
// or PBV: a GPV's curve is all it has), 0 for none or for no line.
inline int setting_valve_of(const Model& m, int p) {
    const int k = p > 0 ? valve_of(m, p) : 0;
    return k != 0 && m.ValveTable.kind[k] != VALVE_GPV ? k : 0;
}

// Valve k's setting in the data set's own terms, as its valve record
// gives it: an FCV's flow in the flow unit, a PSV's grade, a PBV's head.
inline float valve_setting(const Model& m, int k) {
    const float v = m.ValveTable.setting[k];
    return m.ValveTable.kind[k] == VALVE_FCV ? v * m.flow_factor : v;
}

// Valve k set to `value` (those terms), as its record would have set it: an
// FCV's flow in internal units, a PSV's grade on its line's fixed grade end
// too.
inline void set_valve_setting(Model& m, int k, float value) {
    const int kind = m.ValveTable.kind[k];
    m.ValveTable.setting[k] = kind == VALVE_FCV ? value / m.flow_factor : value;
    if (kind == VALVE_PSV) m.PipeTable.fixed_grade[m.ValveTable.pipe[k]] = value;
}

inline bool is_valve_kind(const Model& m, int p, int kind) {
    const int k = valve_of(m, p);
    return k != 0 && m.ValveTable.kind[k] == kind;
}

// Line p holds an FCV that holds its flow: its variable in the trials is
// the grade difference across it, its flow the setting.
inline bool fcv_active(const Model& m, int p) {
    const int k = valve_of(m, p);
    return k != 0 && m.ValveTable.kind[k] == VALVE_FCV && m.ValveTable.active[k] != 0;
}

// A PBV loses its setting, unless its minor loss at flow q is more: then
// it is a fully open valve.
inline bool pbv_holds(const Model& m, int p, float q) {
    const int k = valve_of(m, p);
    return k != 0 && m.ValveTable.kind[k] == VALVE_PBV &&
           !(m.PipeTable.minor_coef[p] * q * q > m.ValveTable.setting[k]);
}

// The segment of GPV k's curve for flow q >= 0: the straight line through
// two points, the first and last segments carried on beyond the curve.
inline int valve_curve_segment(const Model& m, int k, float q) {
    const int first = m.ValveTable.curve_first[k], last = first + m.ValveTable.curve_points[k] - 1;
    int s = first;
    while (s < last - 1 && q > m.ValveCurve.flow[s + 1]) ++s;
    return s;
}

// A segment that falls would make the valve's loss drop as its flow rises:
// no Newton step could settle on it. Such a slope, and a flat one, counts
// as a slight rise.
constexpr float LEAST_VALVE_SLOPE = 1.0e-6f;

inline float valve_curve_slope(const Model& m, int k, float q) {
    const int s = valve_curve_segment(m, k, q);
    const auto& c = m.ValveCurve;
    const float r = (c.head[s + 1] - c.head[s]) / (c.flow[s + 1] - c.flow[s]);
    return r > LEAST_VALVE_SLOPE ? r : LEAST_VALVE_SLOPE;
}

// Head loss of GPV k at flow magnitude q: its segment's line, never below 0.
inline float valve_curve_loss(const Model& m, int k, float q) {
    const int s = valve_curve_segment(m, k, q);
    const auto& c = m.ValveCurve;
    const float h = c.head[s] + valve_curve_slope(m, k, q) * (q - c.flow[s]);
    return h > 0.0f ? h : 0.0f;
}

}  // namespace hydran
