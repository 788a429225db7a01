#include "convert/pump_curve_fit.h"

#include <algorithm>
#include <cmath>

namespace hydran::convert {
namespace {

using Points = std::vector<std::pair<double, double>>;

// The interpolated curve at its points and at the quarter points of every
// segment between them.
Points curve_samples(const Points& pts) {
    Points s;
    for (size_t k = 0; k < pts.size(); ++k) {
        s.push_back(pts[k]);
        if (k + 1 == pts.size()) break;
        for (int part = 1; part < 4; ++part)
            s.emplace_back(pts[k].first + (pts[k + 1].first - pts[k].first) * part / 4.0,
                           pts[k].second + (pts[k + 1].second - pts[k].second) * part / 4.0);
    }
    return s;
}

struct Law {
    double h0, c, n, qb, hb, slope;
    double head(double q) const { return q <= qb ? h0 - c * std::pow(q, n) : hb + slope * (q - qb); }
};

}  // namespace

// The pumps work mostly in the middle of their curves, and a curve that is
// flat there (a few tenths of a metre over much of its flow) gives flows far
// apart for a small head error. So the law is chosen for the least error
// between the curve's second and last but one points, the error over the
// whole curve weighing a quarter as much; its shut-off head may stand up to
// a tenth below the curve's or a twentieth above it to follow the middle.
bool fit_pump_curve(const Points& pts, PumpCurveFit& fit) {
    if (pts.size() < 2) return false;
    double shutoff = pts[0].second;
    if (pts[0].first > 0)
        shutoff = pts[0].second - (pts[1].second - pts[0].second) / (pts[1].first - pts[0].first) * pts[0].first;
    const Points samples = curve_samples(pts);
    const bool has_middle = pts.size() >= 4;
    const double lo = has_middle ? pts[1].first : pts.front().first;
    const double hi = has_middle ? pts[pts.size() - 2].first : pts.back().first;
    // At most about 48 candidate points, evenly taken, for long curves.
    Points candidates;
    const size_t stride = std::max<size_t>(1, (samples.size() + 47) / 48);
    for (size_t k = 0; k < samples.size(); k += stride)
        if (samples[k].first > 0) candidates.push_back(samples[k]);
    if (samples.back().first > 0 && (candidates.empty() || candidates.back() != samples.back()))
        candidates.push_back(samples.back());

    double best = 1e30;
    for (int step = 0; step <= 60; ++step) {
        const double h0 = shutoff * (0.90 + 0.0025 * step);
        for (size_t a = 0; a < candidates.size(); ++a)
            for (size_t b = a + 1; b < candidates.size(); ++b) {
                const auto [qa, ha] = candidates[a];
                const auto [qb, hb] = candidates[b];
                if (!(qb > qa && h0 > ha && ha > hb)) continue;
                Law law;
                law.h0 = h0;
                law.n = std::log((h0 - hb) / (h0 - ha)) / std::log(qb / qa);
                law.c = (h0 - ha) / std::pow(qa, law.n);
                law.qb = qb;
                law.hb = hb;
                law.slope = -law.c * law.n * std::pow(qb, law.n - 1);
                double all = 0, middle = 0;
                for (const auto& [q, h] : samples) {
                    const double e = std::fabs(law.head(q) - h);
                    all = std::max(all, e);
                    if (q >= lo - 1e-9 && q <= hi + 1e-9) middle = std::max(middle, e);
                }
                const double score = std::max(middle, all / 4.0);
                if (score < best) {
                    best = score;
                    fit.head[0] = h0, fit.flow[0] = 0;
                    fit.head[1] = ha, fit.flow[1] = qa;
                    fit.head[2] = hb, fit.flow[2] = qb;
                    fit.worst = all;
                    fit.worst_middle = middle;
                }
            }
    }
    return best < 1e30;
}

}  // namespace hydran::convert
