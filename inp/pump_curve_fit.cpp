#include "inp/pump_curve_fit.h"

#include <algorithm>
#include <cmath>

namespace hydran::inp {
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

// The interpolated curve at flow q within its flows.
double curve_head(const Points& pts, double q) {
    size_t k = 1;
    while (k + 1 < pts.size() && pts[k].first < q) ++k;
    const auto [qa, ha] = pts[k - 1];
    const auto [qb, hb] = pts[k];
    return qb > qa ? ha + (hb - ha) * (q - qa) / (qb - qa) : hb;
}

struct Law {
    double h0, c, n, qb, hb, slope;
    double head(double q) const { return q <= qb ? h0 - c * std::pow(q, n) : hb + slope * (q - qb); }
};

// The flows a law is fitted for, the points it may pass through and those
// at which its error is measured, and how much the error over the whole
// curve weighs against the error there.
struct FitTask {
    double low, high;
    Points candidates, samples;
    double whole_weight;
};

// Every law through a shut-off head near the curve's and two candidate
// points: the one of the least weighted error. Its shut-off head may stand
// up to a tenth below the curve's or a twentieth above it.
bool fit_law(const Points& pts, const FitTask& task, PumpCurveFit& fit) {
    double shutoff = pts[0].second;
    if (pts[0].first > 0)
        shutoff = pts[0].second - (pts[1].second - pts[0].second) / (pts[1].first - pts[0].first) * pts[0].first;
    const Points& candidates = task.candidates;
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
                // The errors only grow from sample to sample: a law whose
                // score reaches the best one's is dropped at once.
                double all = 0, within = 0, score = 0;
                for (const auto& [q, h] : task.samples) {
                    const double e = std::fabs(law.head(q) - h);
                    all = std::max(all, e);
                    if (q >= task.low - 1e-9 && q <= task.high + 1e-9) within = std::max(within, e);
                    score = std::max(within, all * task.whole_weight);
                    if (score >= best) break;
                }
                if (score < best) {
                    best = score;
                    fit.head[0] = h0, fit.flow[0] = 0;
                    fit.head[1] = ha, fit.flow[1] = qa;
                    fit.head[2] = hb, fit.flow[2] = qb;
                    fit.worst = all;
                    fit.worst_middle = within;
                }
            }
    }
    return best < 1e30;
}

// At most about 48 candidate points, evenly taken, for long curves.
Points spread_candidates(const Points& samples) {
    Points candidates;
    const size_t stride = std::max<size_t>(1, (samples.size() + 47) / 48);
    for (size_t k = 0; k < samples.size(); k += stride)
        if (samples[k].first > 0) candidates.push_back(samples[k]);
    if (samples.back().first > 0 && (candidates.empty() || candidates.back() != samples.back()))
        candidates.push_back(samples.back());
    return candidates;
}

void add_sorted(Points& to, const Points& more) {
    to.insert(to.end(), more.begin(), more.end());
    std::sort(to.begin(), to.end());
    to.erase(std::unique(to.begin(), to.end()), to.end());
}

}  // namespace

// The pumps work mostly in the middle of their curves, and a curve that is
// flat there (a few tenths of a metre over much of its flow) gives flows far
// apart for a small head error. So the law is chosen for the least error
// between the curve's second and last but one points, the error over the
// whole curve weighing a quarter as much.
bool fit_pump_curve(const Points& pts, PumpCurveFit& fit) {
    if (pts.size() < 2) return false;
    const bool has_middle = pts.size() >= 4;
    FitTask task;
    task.low = has_middle ? pts[1].first : pts.front().first;
    task.high = has_middle ? pts[pts.size() - 2].first : pts.back().first;
    task.samples = curve_samples(pts);
    task.candidates = spread_candidates(task.samples);
    task.whole_weight = 1.0 / 4.0;
    return fit_law(pts, task, fit);
}

// Where the pump works the law must follow the curve closely: a tenth of a
// metre there moves its flow by several percent on a flat curve. The law
// may pass through any of a dozen points of that range besides the curve's
// own, and its error is measured at two dozen points of it. The error over
// the whole curve weighs a twenty-fifth as much: enough to keep the law
// near the curve (within a few metres on curves of 50 m) where the pump
// does not work, little enough not to pull it off the curve where it does
// (at an eighth, Richmond's pump 4B misses its curve there by over 0.2 m).
bool fit_pump_curve_between(const Points& pts, double low, double high, PumpCurveFit& fit) {
    if (pts.size() < 2 || !(high >= low)) return false;
    FitTask task;
    task.low = std::max(low, pts.front().first);
    task.high = std::min(high, pts.back().first);
    if (task.high < task.low) return false;
    auto range_points = [&](int count) {
        Points r;
        for (int k = 0; k <= count; ++k) {
            const double q = task.low + (task.high - task.low) * k / count;
            r.emplace_back(q, curve_head(pts, q));
        }
        return r;
    };
    task.samples = curve_samples(pts);
    task.candidates = spread_candidates(task.samples);
    add_sorted(task.samples, range_points(24));
    Points range_candidates;
    for (const auto& p : range_points(12))
        if (p.first > 0) range_candidates.push_back(p);
    add_sorted(task.candidates, range_candidates);
    task.whole_weight = 1.0 / 25.0;
    return fit_law(pts, task, fit);
}

bool heads_fall_as_written(const double head[3]) {
    double written[3];
    for (int k = 0; k < 3; ++k) written[k] = std::round(head[k] * 100) / 100;
    return written[0] > written[1] && written[1] > written[2];
}

void spread_flat_heads(double head[3]) {
    double written[3];
    for (int k = 0; k < 3; ++k) written[k] = std::round(head[k] * 100) / 100;
    head[0] = written[0];
    head[1] = std::min(written[1], head[0] - 0.01);
    head[2] = std::min(written[2], head[1] - 0.01);
}

}  // namespace hydran::inp
