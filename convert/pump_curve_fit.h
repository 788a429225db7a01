// Three points of HYDRAN's pump law for a pump curve of many points, which
// the INP's solver interpolates linearly between them.
#pragma once

#include <utility>
#include <vector>

namespace hydran::convert {

struct PumpCurveFit {
    double head[3] = {}, flow[3] = {};  // shut-off head at flow 0, then two points
    double worst = 0;                   // largest head error over the whole curve
    double worst_middle = 0;            // the same between its second and last but one points
};

// The points (flow, head), flows rising, are fitted by the law
// h = H1 - C q^n through (0, H1), (Q2, H2), (Q3, H3), and its tangent beyond
// Q3. False when no such law follows the curve (heads that do not fall).
bool fit_pump_curve(const std::vector<std::pair<double, double>>& points, PumpCurveFit& fit);

}  // namespace hydran::convert
