// A pump curve as the INP format's own solver reads it: linear between its
// points (flow, head), flows rising.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace hydran::testing {

inline double interpolated_head(const std::vector<std::pair<double, double>>& curve, double q) {
    std::size_t k = 1;
    while (k + 1 < curve.size() && curve[k].first < q) ++k;
    const auto [qa, ha] = curve[k - 1];
    const auto [qb, hb] = curve[k];
    return ha + (hb - ha) * (q - qa) / (qb - qa);
}

}  // namespace hydran::testing
