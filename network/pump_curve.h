// A pump curve of more than three points, followed from point to point:
// between two points the straight line through them; before the second
// point and beyond the last but one, the first and the last segment
// carried on (also to zero flow, which gives the shut-off head).
#pragma once

#include "network/model.h"

namespace hydran {

// (A pump table filled without add_pump, as tests do, holds no such curve.)
inline bool has_point_curve(const Model& m, int k) {
    return k <= m.PumpTable.curve_points.capacity() && m.PumpTable.curve_points[k] > 0;
}

// The entry of the first point of the segment of pump k's curve that
// holds flow q.
inline int curve_segment(const Model& m, int k, float q) {
    const int first = m.PumpTable.curve_first[k], last = first + m.PumpTable.curve_points[k] - 1;
    int s = first;
    while (s < last - 1 && q > m.PumpCurve.flow[s + 1]) ++s;
    return s;
}

// Head of pump k at flow q (internal units), and minus its derivative.
inline float point_curve_head(const Model& m, int k, float q) {
    const int s = curve_segment(m, k, q);
    const auto& c = m.PumpCurve;
    return c.head[s] + (c.head[s + 1] - c.head[s]) * (q - c.flow[s]) / (c.flow[s + 1] - c.flow[s]);
}
inline float point_curve_slope(const Model& m, int k, float q) {
    const int s = curve_segment(m, k, q);
    const auto& c = m.PumpCurve;
    return -(c.head[s + 1] - c.head[s]) / (c.flow[s + 1] - c.flow[s]);
}

}  // namespace hydran
