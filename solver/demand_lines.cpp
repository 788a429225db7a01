#include "solver/demand_lines.h"

#include <algorithm>
#include <cmath>

#include "network/demand_lines.h"

namespace hydran {

namespace {

// The straight lines that carry the law on beyond both ends of [0, D] are
// this many times steeper than the law's mean slope (r - m) / D: backward
// flows and excesses stay below a ten-thousandth of the demand at pressures
// up to ten times (r - m) beyond the ends, so that a demand in full prints
// as the demand, while the flows keep enough of their single precision for
// the slope (a million times steeper leaves flows of Net3 4 % apart from
// the peer's). Newton's steps on the law near zero flow, where its slope
// vanishes for exponents below 1, take at least the mean slope over this
// share of it.
constexpr float BARRIER_STEEPNESS = 1.0e5f;
constexpr float LEAST_SLOPE_SHARE = 1.0e-3f;

struct Law {
    float demand;  // D, positive
    float range;   // r - m, positive
    float power;   // 1 / e
    float barrier() const { return BARRIER_STEEPNESS * range / demand; }
};

Law law_of(const Model& m, int p) {
    const int j = junction_of_line(m, p);
    return {withdrawal_of(m, j), m.required_pressure_head - m.minimum_pressure_head,
            1.0f / m.pressure_exponent};
}

float loss(const Law& l, float q) {
    if (q <= 0.0f) return l.barrier() * q;
    if (q >= l.demand) return l.range + l.barrier() * (q - l.demand);
    return l.range * std::pow(q / l.demand, l.power);
}

float slope(const Law& l, float q) {
    if (q <= 0.0f || q >= l.demand) return l.barrier();
    const float g = l.range * l.power / l.demand * std::pow(q / l.demand, l.power - 1.0f);
    return std::clamp(g, LEAST_SLOPE_SHARE * l.range / l.demand, l.barrier());
}

}  // namespace

int demand_line_part(const Model& m, int p, float q) {
    const Law l = law_of(m, p);
    return q <= 0.0f ? -1 : q >= l.demand ? 1 : 0;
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
        const int closed = withdrawal_of(m, j) > 0.0f ? 0 : 1;
        if (pipe.closed[p] == closed) continue;
        pipe.closed[p] = closed;
        pipe.flow[p] = closed == 1 ? 0.0f : withdrawal_of(m, j);
        m.topology_changed = 1;
    }
}

}  // namespace hydran
