// Three points of HYDRAN's pump law for a pump curve of many points, which
// the INP's solver interpolates linearly between them.
#pragma once

#include <utility>
#include <vector>

namespace hydran::inp {

struct PumpCurveFit {
    double head[3] = {}, flow[3] = {};  // shut-off head at flow 0, then two points
    double worst = 0;                   // largest head error over the whole curve
    double worst_middle = 0;            // the same over the flows it was fitted for
};

// The points (flow, head), flows rising, are fitted by the law
// h = H1 - C q^n through (0, H1), (Q2, H2), (Q3, H3), and its tangent beyond
// Q3, for the curve's middle: between its second and last but one points.
// False when no such law follows the curve (heads that do not fall).
bool fit_pump_curve(const std::vector<std::pair<double, double>>& points, PumpCurveFit& fit);

// The same law fitted for the flows from `low` to `high`, where the pump is
// known to work (within the curve's flows); the rest of the curve weighs
// less, so that the law stays near it outside.
bool fit_pump_curve_between(const std::vector<std::pair<double, double>>& points, double low, double high,
                            PumpCurveFit& fit);

// Heads that still fall from point to point when written to two decimals;
// otherwise set 0.01 apart (below the first one as written) by
// spread_flat_heads.
bool heads_fall_as_written(const double head[3]);
void spread_flat_heads(double head[3]);

}  // namespace hydran::inp
