#include "inp/import_pumps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace hydran::inp {

namespace {

using Points = std::vector<std::array<double, 2>>;  // (head, flow)

// The heads of a three-point curve as the pump record writes them, to two
// decimals.
std::array<double, 3> heads_as_written(const Points& pts) {
    std::array<double, 3> written{};
    for (size_t k = 0; k < 3; ++k) written[k] = std::round(pts[k][0] * 100) / 100;
    return written;
}

// Heads of a three-point curve that still fall from point to point when
// written; otherwise set 0.01 apart (below the first one as written) by
// spread_flat_heads.
bool heads_fall_as_written(const Points& pts) {
    const auto written = heads_as_written(pts);
    return written[0] > written[1] && written[1] > written[2];
}

void spread_flat_heads(Points& pts) {
    const auto written = heads_as_written(pts);
    pts[0][0] = written[0];
    pts[1][0] = std::min(written[1], pts[0][0] - 0.01);
    pts[2][0] = std::min(written[2], pts[1][0] - 0.01);
}

// A curve of two or more points that the peer follows from point to point,
// scaled by the pump's speed (heads by its square). The card set's own
// point curve has four points at least: a segment takes points on its
// line until there are, which changes nothing between the points.
bool point_curve(const Link& l, std::vector<std::pair<double, double>> pts, double scale, Points& out,
                 ImportLog& log) {
    for (size_t k = 1; k < pts.size(); ++k) {
        if (!(pts[k].first > pts[k - 1].first) || pts[k].second > pts[k - 1].second) {
            log.refuse("CURVES", 0, l.curve, "pump " + l.id + ": heads must fall and flows rise");
            return false;
        }
    }
    while (pts.size() < 4) {
        const auto a = pts[pts.size() - 2], b = pts.back();
        pts.insert(pts.end() - 1, {(a.first + b.first) / 2, (a.second + b.second) / 2});
    }
    const double s = l.speed;
    out.clear();
    out.reserve(pts.size());
    for (const auto& [q, h] : pts) out.push_back({h * s * s, q * s * scale});
    return true;
}

// The pump's points at its speed into `out`; false (and `out` untouched)
// when its curve is refused.
bool pump_points(const InpNetwork& net, const Link& l, double scale, Points& out, ImportLog& log) {
    auto it = net.curves.find(l.curve);
    if (it == net.curves.end() || it->second.empty()) {
        log.refuse("PUMPS", l.line, l.id, "curve " + l.curve + " not found");
        return false;
    }
    std::vector<std::pair<double, double>> pts = it->second;
    double q[3], h[3];
    if (pts.size() == 1) {
        // The peer's own curve for a single design point.
        q[0] = 0, h[0] = pts[0].second * 4.0 / 3.0;
        q[1] = pts[0].first, h[1] = pts[0].second;
        q[2] = 2.0 * pts[0].first, h[2] = 0;
    } else if (pts.size() == 3 && pts[0].first == 0) {
        for (int k = 0; k < 3; ++k) q[k] = pts[size_t(k)].first, h[k] = pts[size_t(k)].second;
    } else {
        // Any other curve the peer follows from point to point: written
        // as such.
        return point_curve(l, pts, scale, out, log);
    }
    if (!(h[0] > h[1] && h[1] > h[2] && q[1] > 0 && q[2] > q[1])) {
        log.refuse("CURVES", 0, l.curve, "pump " + l.id + ": heads must fall and flows rise");
        return false;
    }
    double s = l.speed;
    out.assign(3, {});
    for (size_t k = 0; k < 3; ++k) out[k] = {h[k] * s * s, q[k] * s * scale};
    return true;
}

}  // namespace

void set_pattern_speeds_at(InpNetwork& net, double hours) {
    for (Link& l : net.links)
        if (l.kind == LinkKind::Pump && !l.speed_pattern.empty()) l.speed = pattern_value(net, l.speed_pattern, hours);
}

void build_pump(const InpNetwork& net, const LinkIndex& index, const Link& l, Pipe& p, ImportLog& log) {
    p.card.length = short_length(net);
    p.card.diameter = std::max(widest_at(net, index, l.from_node), widest_at(net, index, l.to_node));
    p.card.roughness = short_roughness(net);
    bool closed = l.status == "CLOSED" || l.speed == 0;
    p.card.type_code = closed ? 2 : 0;
    if (l.speed != 1 && !closed) log.note("pump " + l.id + ": speed " + fmt(l.speed) + " scales its curve");
    // A pump closed from the start has the data of speed 1.
    p.pump_speed = closed ? 1 : l.speed;
    set_pump_data(net, l, p.pump_speed, p.card, log, false);
}

void set_pump_data(const InpNetwork& net, const Link& l, double speed, CardPipe& card, ImportLog& log, bool quiet) {
    if (l.power_pump) {
        card.pump_field = l.power * speed * speed * speed;
        // The peer's constant-power pump gives the same head whatever the
        // liquid; HYDRAN's divides its useful power by the specific gravity.
        if (net.options.specific_gravity != 1) {
            card.pump_field *= net.options.specific_gravity;
            if (!quiet)
                log.note("pump " + l.id + ": power " + fmt(l.power) + " written as " + fmt(card.pump_field) +
                         " (times the specific gravity " + fmt(net.options.specific_gravity) +
                         ") for the same head at the same flow");
        }
        return;
    }
    Link at_speed = l;
    at_speed.speed = speed;
    if (pump_points(net, at_speed, net.options.flow_scale, card.points, log)) {
        card.pump_field = -1;
        // The pump record holds heads to two decimals: a nearly flat curve
        // must still fall from point to point as written.
        // (A curve followed from point to point may be flat between points.)
        if (card.points.size() == 3 && !heads_fall_as_written(card.points) &&
            (quiet || log.approximate("CURVES", 0, l.curve, "pump " + l.id + ": heads of a nearly flat curve spread 0.01 apart")))
            spread_flat_heads(card.points);
    }
}

}  // namespace hydran::inp
