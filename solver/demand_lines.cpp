#include "solver/demand_lines.h"

#include <algorithm>
#include <cmath>

#include "network/demand_lines.h"

namespace hydran {

namespace {

// The straight line that carries the law on below zero flow is this many
// times steeper than the law's mean slope (r - m) / D: a backward flow
// stays below a ten-thousandth of the demand at pressures up to (r - m)
// below the minimum (ten times steeper leaves the systems of C-Town's
// smallest demands without a solution in single precision). Newton's steps
// on the law near zero flow, where its slope vanishes for exponents below
// 1, take at least the mean slope over LEAST_SLOPE_SHARE of it.
constexpr float BARRIER_STEEPNESS = 1.0e4f;
constexpr float LEAST_SLOPE_SHARE = 1.0e-3f;
// Switches of one line in one solution before it keeps its state.
constexpr int32_t MOST_SWITCHES = 6;
// The type code of a line closed as served in full (a plain closed line,
// of a junction that withdraws nothing, has 0).
constexpr int32_t SERVED_IN_FULL = 3;

struct Law {
    float demand;  // D, positive
    float range;   // r - m, positive
    float power;   // 1 / e
    float barrier() const { return BARRIER_STEEPNESS * range / demand; }
    float end_slope() const { return range * power / demand; }
};

Law law_of(const Model& m, int p) {
    const int j = junction_of_line(m, p);
    return {withdrawal_of(m, j), m.required_pressure_head - m.minimum_pressure_head,
            1.0f / m.pressure_exponent};
}

float loss(const Law& l, float q) {
    if (q <= 0.0f) return l.barrier() * q;
    if (q >= l.demand) return l.range + l.end_slope() * (q - l.demand);
    return l.range * std::pow(q / l.demand, l.power);
}

float slope(const Law& l, float q) {
    if (q <= 0.0f) return l.barrier();
    if (q >= l.demand) return l.end_slope();
    const float g = l.range * l.power / l.demand * std::pow(q / l.demand, l.power - 1.0f);
    return std::clamp(g, LEAST_SLOPE_SHARE * l.range / l.demand, l.barrier());
}

}  // namespace

float seated_flow(const Model& m, int p, float q, float x) {
    const Law l = law_of(m, p);
    if (!(l.demand > 0.0f) || q > 0.0f || x <= 0.0f) return x;
    const float head = std::min(l.barrier() * x, l.range);
    return l.demand * std::pow(head / l.range, 1.0f / l.power);
}

float demand_line_loss(const Model& m, int p, float q) { return loss(law_of(m, p), q); }

float demand_line_slope(const Model& m, int p, float q) { return slope(law_of(m, p), q); }

LinearTerm linearise_demand_line(const Model& m, int p) {
    if (m.PipeTable.closed[p] == 1) return {1.0f, 0.0f};
    const Law l = law_of(m, p);
    const float q = m.PipeTable.flow[p];
    const float g = slope(l, q);
    return {g, g * q - loss(l, q)};
}

void open_demand_lines_for_demands(Model& m) {
    auto& pipe = m.PipeTable;
    for (int j = 1; j <= m.demand_line_count; ++j) {
        const int p = demand_line_of(m, j);
        const bool withdraws = withdrawal_of(m, j) > 0.0f;
        if (withdraws && (pipe.closed[p] == 0 || pipe.type_code[p] == SERVED_IN_FULL)) continue;
        if (!withdraws && pipe.closed[p] == 1 && pipe.type_code[p] == 0) continue;
        pipe.closed[p] = withdraws ? 0 : 1;
        pipe.type_code[p] = 0;
        pipe.flow[p] = withdraws ? withdrawal_of(m, j) : 0.0f;
        m.topology_changed = 1;
    }
}

bool decide_demand_line(Model& m, int p, float x, int32_t& flips) {
    auto& pipe = m.PipeTable;
    const Law l = law_of(m, p);
    const bool open = pipe.closed[p] == 0;
    if (open) pipe.flow[p] = x;
    if (!(l.demand > 0.0f) || flips >= MOST_SWITCHES) return false;
    if (open && x > l.demand) {
        pipe.closed[p] = 1;
        pipe.type_code[p] = SERVED_IN_FULL;
        pipe.flow[p] = l.demand;
    } else if (!open && pipe.type_code[p] == SERVED_IN_FULL && x < l.range) {
        pipe.closed[p] = 0;
        pipe.type_code[p] = 0;
        // The flow the law gives the junction's pressure, as a start.
        pipe.flow[p] = l.demand * std::pow(std::max(x, 0.0f) / l.range, 1.0f / l.power);
    } else {
        return false;
    }
    ++flips;
    m.topology_changed = 1;
    return true;
}

}  // namespace hydran
