// The three points of HYDRAN's pump law fitted to a curve of many points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "inp/pump_curve_fit.h"
#include "tests/support/interpolated_curve.h"

namespace {

using namespace hydran::inp;

// A curve flat in its middle, as pump curves often are: the three points
// give a law that stays within half a metre of the interpolated curve
// between its second and last but one points (through the curve's own
// shut-off head and two of its points, the best law misses it there by
// 1.9 m), and within 2 m everywhere. The law is evaluated here from the
// three points alone: H1 - C q^n up to Q3, n and C from the points, and
// its tangent beyond.
TEST(Pumps, MultiPointCurveIsFittedWhereItIsFlat) {
    const std::vector<std::pair<double, double>> curve = {{0, 50},  {10, 48},  {20, 47.6}, {30, 47.2},
                                                          {40, 46.5}, {50, 44}, {60, 40},   {80, 28}};
    PumpCurveFit fit;
    ASSERT_TRUE(fit_pump_curve(curve, fit));
    const double h1 = fit.head[0], h2 = fit.head[1], h3 = fit.head[2];
    const double q2 = fit.flow[1], q3 = fit.flow[2];
    EXPECT_EQ(fit.flow[0], 0.0);
    ASSERT_TRUE(h1 > h2 && h2 > h3 && q3 > q2 && q2 > 0);
    const double n = std::log((h1 - h3) / (h1 - h2)) / std::log(q3 / q2);
    const double c = (h1 - h2) / std::pow(q2, n);
    auto law = [&](double q) {
        return q <= q3 ? h1 - c * std::pow(q, n) : h3 - c * n * std::pow(q3, n - 1) * (q - q3);
    };
    auto interpolated = [&](double q) { return hydran::testing::interpolated_head(curve, q); };
    double middle = 0, all = 0;
    for (double q = 0; q <= 80; q += 0.5) {
        const double e = std::fabs(law(q) - interpolated(q));
        all = std::max(all, e);
        if (q >= 10 && q <= 60) middle = std::max(middle, e);
    }
    EXPECT_LT(middle, 0.5);
    EXPECT_LT(all, 2.0);
    EXPECT_NEAR(fit.worst_middle, middle, 0.05);
}

}  // namespace
