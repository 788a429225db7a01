#include "solver/hydraulics.h"

#include <cmath>

#include "network/demand_lines.h"
#include "network/pipe_formulas.h"
#include "network/pump_curve.h"
#include "network/valve_laws.h"
#include "solver/demand_lines.h"

namespace hydran {

namespace {

// A zero exponent marks a pump of constant power, whose head falls as 1/q, so q must not be 0
// there.
bool is_curve_pump(const Model& m, int k) { return m.PumpTable.exponent[k] != 0.0f; }

bool finite(float v) { return std::isfinite(v); }

}  // namespace

float pump_head(const Model& m, int k, float q) {
    const auto& pump = m.PumpTable;
    if (!is_curve_pump(m, k)) return pump.power[k] * m.power_factor / q;
    if (has_point_curve(m, k)) return point_curve_head(m, k, q);
    // Beyond the third data point the curve gives way to its tangent there.
    if (q >= pump.max_flow[k]) return pump.slope[k] * q + pump.intercept[k];
    return pump.shutoff_head[k] - pump.coef[k] * std::pow(q, pump.exponent[k]);
}

float pump_slope(const Model& m, int k, float q) {
    const auto& pump = m.PumpTable;
    if (!is_curve_pump(m, k)) return pump.power[k] * m.power_factor / (q * q);
    if (has_point_curve(m, k)) return point_curve_slope(m, k, q);
    if (q >= pump.max_flow[k]) return -pump.slope[k];
    float c = pump.exponent[k];
    return pump.coef[k] * c * std::pow(q, c - 1.0f);
}

float friction_loss(const Model& m, int p, float q) {
    return m.PipeTable.resistance[p] * std::pow(q, m.headloss_exponent);
}

float minor_loss(const Model& m, int p, float q) { return m.PipeTable.minor_coef[p] * q * q; }

float head_loss(const Model& m, int p, float q) {
    if (is_demand_line(m, p)) return demand_line_loss(m, p, q);
    float h = friction_loss(m, p, q) + minor_loss(m, p, q);
    if (is_valve_kind(m, p, VALVE_GPV)) h += valve_curve_loss(m, valve_of(m, p), q);
    int k = m.PipeTable.pump_index[p];
    return k != 0 ? h - pump_head(m, k, q) : h;
}

float head_slope(const Model& m, int p, float q) {
    if (is_demand_line(m, p)) return demand_line_slope(m, p, q);
    float n = m.headloss_exponent;
    float g = n * m.PipeTable.resistance[p] * std::pow(q, n - 1.0f) +
              2.0f * m.PipeTable.minor_coef[p] * q;
    if (is_valve_kind(m, p, VALVE_GPV)) g += valve_curve_slope(m, valve_of(m, p), q);
    int k = m.PipeTable.pump_index[p];
    return k != 0 ? g + pump_slope(m, k, q) : g;
}

// The slope a PBV that holds its loss enters the loop rows with: next to
// nothing, so that its loss stays the setting whatever flow the solve gives
// it, but not zero, which would leave a loop of such valves with no pivot.
constexpr float HELD_LOSS_SLOPE = 1.0e-6f;

LinearTerm linearise_pipe(Model& m, int p) {
    if (is_demand_line(m, p)) return linearise_demand_line(m, p);
    auto& pipe = m.PipeTable;
    if (pipe.closed[p] == 1) return {1.0f, 0.0f};
    // A PBV's loss from its first end to its second is its setting, in
    // either direction of flow.
    if (pbv_holds(m, p, pipe.flow[p]))
        return {HELD_LOSS_SLOPE, HELD_LOSS_SLOPE * pipe.flow[p] - m.ValveTable.setting[valve_of(m, p)]};
    int k = pipe.pump_index[p];
    if (k != 0 && pipe.flow[p] <= 0.0f) pipe.flow[p] = first_flow_estimate(pipe.diameter[p]);
    float flow = pipe.flow[p];
    if (flow == 0.0f && !is_valve_kind(m, p, VALVE_GPV)) return {1.0f, 0.0f};
    if (k != 0 && is_curve_pump(m, k)) pipe.type_code[p] = 1;
    float q = std::fabs(flow);
    float g = head_slope(m, p, q);
    float h = head_loss(m, p, q);
    float c = g * q - h;
    return {g, flow < 0.0f ? -c : c};
}

float equivalent_flow(const Model& m, int p, float x) {
    // A demand line is closed only where its junction has no demand to draw.
    if (x == 0.0f || is_demand_line(m, p)) return 0.0f;
    const auto& pipe = m.PipeTable;
    float q;
    if (pipe.resistance[p] != 0.0f) {
        q = std::pow(std::fabs(x) / pipe.resistance[p], 1.0f / m.headloss_exponent);
    } else if (pipe.minor_coef[p] > 0.0f) {
        q = std::sqrt(std::fabs(x) / pipe.minor_coef[p]);
    } else {
        q = first_flow_estimate(pipe.diameter[p]);
    }
    return x < 0.0f ? -q : q;
}

float friction_factor(float re, float e, float d) {
    if (re > 2000.0f) {
        float lg = std::log10(e / (3700.0f * d) + 5.74f / std::pow(re, 0.9f));
        return 0.25f / (lg * lg);
    }
    // The cap joins the laminar law without a step (64 / 8 = 8) and keeps a zero Reynolds number
    // out of the division.
    if (re <= 8.0f) return 8.0f;
    return 64.0f / re;
}

namespace {

// Swamee-Jain at relative roughness `k` (e / 3.7 D, e in thousandths) and
// its derivative in Re.
float swamee_jain(float k, float re) {
    float lg = std::log10(k + 5.74f / std::pow(re, 0.9f));
    return 0.25f / (lg * lg);
}
float swamee_jain_slope(float k, float re) {
    float y = k + 5.74f / std::pow(re, 0.9f);
    float lg = std::log10(y);
    float dy = -0.9f * 5.74f / std::pow(re, 1.9f);
    return -0.5f / (lg * lg * lg) * dy / (y * 2.302585f);
}

}  // namespace

float inp_friction_factor(float re, float e, float d) {
    constexpr float laminar_end = 2000.0f, turbulent_start = 4000.0f;
    const float k = e / (3700.0f * d);
    if (re > turbulent_start) return swamee_jain(k, re);
    if (re < laminar_end) return re <= 8.0f ? 8.0f : 64.0f / re;
    // Hermite cubic over [2000, 4000] in t = (Re - 2000) / 2000: the
    // laminar value and slope at its start, Swamee-Jain's at its end.
    const float t = (re - laminar_end) / laminar_end;
    const float f0 = 64.0f / laminar_end, s0 = -f0;  // slopes per 2000 of Re
    const float f1 = swamee_jain(k, turbulent_start);
    const float s1 = swamee_jain_slope(k, turbulent_start) * laminar_end;
    const float t2 = t * t, t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * f0 + (t3 - 2.0f * t2 + t) * s0 + (3.0f * t2 - 2.0f * t3) * f1 +
           (t3 - t2) * s1;
}

bool update_friction(Model& m, int p, float qn) {
    if (m.viscosity < 1.0e-8f || is_demand_line(m, p)) return true;
    auto& pipe = m.PipeTable;
    float d = pipe.diameter[p];
    float re = 1.274f * std::fabs(qn) / (m.viscosity * d);
    float f = m.inp_head_loss != 0 ? inp_friction_factor(re, pipe.roughness[p], d)
                                   : friction_factor(re, pipe.roughness[p], d);
    float k = dw_resistance(m.dw_constant, pipe.length[p], f, d);
    if (!finite(f) || f <= 0.0f || !finite(k) || k < 0.0f) return false;
    pipe.resistance[p] = k;
    return true;
}

ElementFault element_data_fault(const Model& m, int p) {
    // The law of a demand line takes its values from the options, checked
    // where they are read.
    if (is_demand_line(m, p)) return ElementFault::None;
    const auto& pipe = m.PipeTable;
    float d = pipe.diameter[p], length = pipe.length[p], e = pipe.roughness[p];
    float k = pipe.resistance[p], km = pipe.minor_coef[p];
    if (!finite(d) || d <= 0.0f) return ElementFault::Diameter;
    if (!finite(length) || length < 0.0f) return ElementFault::Length;
    if (m.viscosity > 0.0f) {
        float f = starting_friction_factor(e, d);
        if (!finite(e) || !finite(f) || f <= 0.0f) return ElementFault::Roughness;
    } else if (!finite(e) || e <= 0.0f) {
        return ElementFault::HazenWilliamsC;
    }
    if (!finite(km) || km < 0.0f) return ElementFault::MinorLoss;
    // Only a zero length gives a zero resistance.
    if (!finite(k) || k < 0.0f || (k == 0.0f && length != 0.0f)) return ElementFault::Resistance;
    int pump = pipe.pump_index[p];
    if (pump == 0) return ElementFault::None;
    if (pump < 0 || pump > m.PumpTable.power.capacity()) return ElementFault::Pump;
    const auto& t = m.PumpTable;
    for (float v : {t.power[pump], t.exponent[pump], t.coef[pump], t.shutoff_head[pump],
                    t.max_flow[pump], t.slope[pump], t.intercept[pump]})
        if (!finite(v)) return ElementFault::Pump;
    return ElementFault::None;
}

bool element_data_usable(const Model& m, int p) { return element_data_fault(m, p) == ElementFault::None; }

bool loses_no_head(const Model& m, int p) {
    if (is_demand_line(m, p)) return false;
    const auto& pipe = m.PipeTable;
    return pipe.resistance[p] == 0.0f && pipe.minor_coef[p] == 0.0f && pipe.pump_index[p] == 0;
}

}  // namespace hydran
