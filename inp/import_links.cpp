// The links: each INP pipe, pump and valve becomes a HYDRAN pipe whose ends
// are junctions or a fixed grade end; a pump or PRV beside a plain pipe is
// merged into it, and an EPS tank gets its tank pipe.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "inp/import_steps.h"

namespace hydran::inp {

namespace {

// Heads of a three-point curve that still fall from point to point when
// written to two decimals; otherwise set 0.01 apart (below the first one
// as written) by spread_flat_heads.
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

}  // namespace

double Importer::widest_at(int node) const {
    const double widest = widest_[size_t(node)];
    return widest > 0 ? widest : (net_.options.si ? 300.0 : 12.0);
}

// What the links are asked about node by node, gathered in one pass so that
// no step goes through every link for each pump, valve or tank: the links
// at each node, the widest pipe or valve there, and the nodes whose level
// or pressure a control watches.
void Importer::index_links() {
    links_at_.assign(net_.nodes.size(), {});
    widest_.assign(net_.nodes.size(), 0.0);
    pipe_of_link_.assign(net_.links.size(), -1);
    for (size_t k = 0; k < net_.links.size(); ++k) {
        const Link& l = net_.links[k];
        for (int end : {l.from_node, l.to_node}) {
            links_at_[size_t(end)].push_back(int(k));
            if (l.kind != LinkKind::Pump) widest_[size_t(end)] = std::max(widest_[size_t(end)], l.diameter);
        }
    }
    for (const Control& c : net_.controls)
        if (!c.timed) watched_.insert(c.node);
}

// A curve of two or more points that the peer follows from point to point,
// scaled by the pump's speed (heads by its square). The card set's own
// point curve has four points at least: a segment takes points on its
// line until there are, which changes nothing between the points.
bool Importer::point_curve(const Link& l, std::vector<std::pair<double, double>> pts, double scale, double head[3],
                           double flow[3], std::vector<std::array<double, 2>>& further) {
    for (size_t k = 1; k < pts.size(); ++k) {
        if (!(pts[k].first > pts[k - 1].first) || pts[k].second > pts[k - 1].second) {
            refuse("CURVES", 0, l.curve, "pump " + l.id + ": heads must fall and flows rise");
            return false;
        }
    }
    while (pts.size() < 4) {
        const auto a = pts[pts.size() - 2], b = pts.back();
        pts.insert(pts.end() - 1, {(a.first + b.first) / 2, (a.second + b.second) / 2});
    }
    const double s = l.speed;
    further.clear();
    for (size_t k = 0; k < pts.size(); ++k) {
        const double h = pts[k].second * s * s, q = pts[k].first * s * scale;
        if (k < 3) {
            head[k] = h;
            flow[k] = q;
        } else {
            further.push_back({h, q});
        }
    }
    return true;
}

bool Importer::pump_points(Link& l, double scale, double head[3], double flow[3],
                           std::vector<std::array<double, 2>>& further) {
    auto it = net_.curves.find(l.curve);
    if (it == net_.curves.end() || it->second.empty()) {
        refuse("PUMPS", l.line, l.id, "curve " + l.curve + " not found");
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
        return point_curve(l, pts, scale, head, flow, further);
    }
    if (!(h[0] > h[1] && h[1] > h[2] && q[1] > 0 && q[2] > q[1])) {
        refuse("CURVES", 0, l.curve, "pump " + l.id + ": heads must fall and flows rise");
        return false;
    }
    double s = l.speed;
    for (int k = 0; k < 3; ++k) {
        head[k] = h[k] * s * s;
        flow[k] = q[k] * s * scale;
    }
    return true;
}

void Importer::build_pump(Link& l, Pipe& p) {
    p.card.length = short_length();
    p.card.diameter = std::max(widest_at(l.from_node), widest_at(l.to_node));
    p.card.roughness = short_roughness();
    // A speed pattern gives the speed from the start.
    if (!l.speed_pattern.empty()) l.speed = pattern_value(net_, l.speed_pattern, opt_.eps ? 0.0 : opt_.time);
    bool closed = l.status == "CLOSED" || l.speed == 0;
    p.card.type_code = closed ? 2 : 0;
    if (l.speed != 1 && !closed) note("pump " + l.id + ": speed " + fmt(l.speed) + " scales its curve");
    // A pump closed from the start has the data of speed 1.
    p.pump_speed = closed ? 1 : l.speed;
    set_pump_data(l, p.pump_speed, p.card, false);
}

void Importer::set_pump_data(const Link& l, double speed, CardPipe& card, bool quiet) {
    if (l.power_pump) {
        card.pump_field = l.power * speed * speed * speed;
        // The peer's constant-power pump gives the same head whatever the
        // liquid; HYDRAN's divides its useful power by the specific gravity.
        if (net_.options.specific_gravity != 1) {
            card.pump_field *= net_.options.specific_gravity;
            if (!quiet)
                note("pump " + l.id + ": power " + fmt(l.power) + " written as " + fmt(card.pump_field) +
                     " (times the specific gravity " + fmt(net_.options.specific_gravity) + ") for the same head at the same flow");
        }
        return;
    }
    Link at_speed = l;
    at_speed.speed = speed;
    if (pump_points(at_speed, net_.options.flow_scale, card.head, card.flow, card.further)) {
        card.pump_field = -1;
        // The pump record holds heads to two decimals: a nearly flat curve
        // must still fall from point to point as written.
        // (A curve followed from point to point may be flat between points.)
        if (card.further.empty() && !heads_fall_as_written(card.head) &&
            (quiet || approximate("CURVES", 0, l.curve, "pump " + l.id + ": heads of a nearly flat curve spread 0.01 apart")))
            spread_flat_heads(card.head);
    }
}

// A valve: a short pipe as wide as the widest pipe at its ends. A PRV that
// regulates holds the grade of `downstream` plus its setting.
void Importer::build_valve(const Link& l, const Node& downstream, Pipe& p) {
    // The shortest length a pipe record holds: the peer's valve loses its
    // minor loss and nothing else, and a pipe of a few metres would lose
    // head by friction too, enough to move the flow through a fully open
    // valve between two tanks of nearly the same level. Not none: a line
    // without loss has no flow solution in a loop of such lines, and a
    // closed one would carry no head difference to the grades of the report.
    p.card.length = 0.01;
    p.card.diameter = l.diameter;
    p.card.roughness = short_roughness();
    p.card.minor_k = l.minor;
    if (l.status == "CLOSED") {
        p.card.type_code = 2;
    } else if (l.valve_type == "GPV") {
        // Open or not, the peer's GPV loses the head of its curve.
        build_gpv(l, p);
    } else if (l.status == "OPEN") {
        // fully open: the valve's own minor loss only
    } else if (l.valve_type == "PRV") {
        double setting_head = head_of_pressure(net_, l.setting);
        p.prv = true;
        p.prv_grade = downstream.elevation + setting_head;
        // A PRV closes against reverse flow: its line is a check valve too.
        p.card.type_code = 1;
        note("PRV " + l.id + " acts as a fixed grade of " + fmt(p.prv_grade) +
             " at its downstream side whenever it passes flow (HYDRAN's PRV never opens fully);"
             " its line is a check valve, closed against reverse flow");
    } else if (l.valve_type == "TCV") {
        // The peer's TCV loses the coefficient of its setting in place of
        // its own minor loss.
        p.card.minor_k = l.setting;
    } else if (l.valve_type == "FCV") {
        p.valve = {0, CARD_VALVE_FCV, l.setting * net_.options.flow_scale};
    } else if (l.valve_type == "PBV") {
        // A PBV set at 0 is an open valve to the peer.
        if (l.setting != 0) p.valve = {0, CARD_VALVE_PBV, head_of_pressure(net_, l.setting)};
    } else if (approximate("VALVES", l.line, l.id, l.valve_type + " written as an open pipe")) {
    }
    // The peer's open valve loses only its minor loss: the short pipe is
    // as wide as the widest pipe at its ends, its loss coefficient
    // scaled to give the valve's loss at the same flow.
    double wide = std::max({l.diameter, widest_at(l.from_node), widest_at(l.to_node)});
    if (l.diameter > 0 && wide > l.diameter) {
        double r = wide / l.diameter;
        p.card.minor_k *= r * r * r * r;
        p.card.diameter = wide;
    }
}

// A GPV: its curve of head loss against flow, in the card set's flow unit;
// the peer's GPV loses that head and no minor loss of its own.
void Importer::build_gpv(const Link& l, Pipe& p) {
    auto it = net_.curves.find(l.curve);
    if (it == net_.curves.end() || it->second.size() < 2) {
        refuse("VALVES", l.line, l.id, "GPV curve " + l.curve + (it == net_.curves.end() ? " not found" : " has fewer than 2 points"));
        return;
    }
    p.valve = {0, CARD_VALVE_GPV, 0, {}};
    double last = -1;
    for (const auto& [flow, head] : it->second) {
        if (!(flow > last) || head < 0) {
            refuse("CURVES", 0, l.curve, "GPV " + l.id + ": flows must rise and head losses be 0 or more");
            return;
        }
        last = flow;
        p.valve.curve.push_back({flow * net_.options.flow_scale, head});
    }
    p.card.minor_k = 0;
}

// The PRV's upstream side needs a junction: reservoir -> junction -> PRV.
int Importer::feed_prv(const Link& l, const Node& a, const Node& b) {
    int j = add_junction("", "junction", b.elevation, -1);
    Pipe feed;
    feed.made = "joins " + std::string(a.kind == NodeKind::Tank ? "tank " : "reservoir ") + a.id + " to PRV " + l.id;
    feed.card.length = short_length();
    feed.card.diameter = l.diameter;
    feed.card.roughness = short_roughness();
    feed.card.fixed_grade = fixed_grade_of(a);
    feed.grade_node = a.id;
    feed.end2 = j;
    add_pipe(feed);
    return j;
}

// The ends of the link's pipe. A link between two fixed grade nodes ends
// at a new junction (`extra_end`), which a short pipe joins to the second.
bool Importer::link_ends(const Link& l, const Fold* f, Pipe& p, int& extra_end, double& extra_grade) {
    const int ia = f && f->at_from ? net_.node_index.at(f->other) : l.from_node;
    const int ib = f && !f->at_from ? net_.node_index.at(f->other) : l.to_node;
    const Node& a = net_.nodes[size_t(ia)];
    const Node& b = net_.nodes[size_t(ib)];
    // Only a tank has a junction of its own (tank_junction_).
    auto tank_junction = [&](const Node& n) {
        if (n.kind != NodeKind::Tank) return -1;
        auto it = tank_junction_.find(n.id);
        return it == tank_junction_.end() ? -1 : it->second;
    };
    const int ta = tank_junction(a), tb = tank_junction(b);
    bool fixed_a = a.kind != NodeKind::Junction && ta < 0;
    bool fixed_b = b.kind != NodeKind::Junction && tb < 0;
    auto end_of = [&](int node, int tank_end, bool fixed) {
        return fixed ? -1 : tank_end >= 0 ? tank_end : junction_of(node);
    };

    bool prv = l.kind == LinkKind::Valve && l.valve_type == "PRV" && l.status == "ACTIVE";
    int e1 = end_of(ia, ta, fixed_a), e2 = end_of(ib, tb, fixed_b);
    if (prv && e1 < 0) e1 = feed_prv(l, a, b);
    if (prv && e2 < 0) {
        refuse(l.section, l.line, l.id, "a PRV that feeds a reservoir or tank directly");
        return false;
    }
    if (e1 < 0 && e2 < 0) {
        // Two fixed grade ends.
        extra_end = add_junction("", "junction", std::min(a.elevation, b.elevation), -1);
        extra_grade = fixed_grade_of(b);
        e2 = extra_end;
    }
    p.end1 = e1;
    p.end2 = e2;
    p.card.fixed_grade = e1 < 0 ? fixed_grade_of(a) : e2 < 0 ? fixed_grade_of(b) : 0;
    p.grade_node = e1 < 0 ? a.id : e2 < 0 ? b.id : "";
    return true;
}

// One INP link: a pipe from its first end to its second, where a reservoir
// or tank end is a fixed grade end. A link between two fixed grade nodes
// gets a junction of its own and a short pipe to the second node.
void Importer::build_link(Link& l) {
    Pipe p;
    p.kind = l.kind == LinkKind::Pipe ? "pipe" : l.kind == LinkKind::Pump ? "pump" : "valve";
    p.id = l.id;
    auto fold = folds_.find(l.id);
    const Fold* f = fold == folds_.end() ? nullptr : &fold->second;
    const Node& b = net_.nodes[size_t(f && !f->at_from ? net_.node_index.at(f->other) : l.to_node)];
    // A folded PRV holds the grade of the junction between valve and pipe.
    const Node& downstream = f ? net_.nodes[size_t(net_.node_index.at(f->junction))] : b;
    int extra_end = -1;
    double extra_grade = 0;
    if (!link_ends(l, f, p, extra_end, extra_grade)) return;
    if (l.kind == LinkKind::Pipe) {
        p.card.length = l.length;
        p.card.diameter = l.diameter;
        p.card.roughness = l.roughness;
        p.card.minor_k = l.minor;
        p.card.type_code = l.status == "CLOSED" ? 2 : l.status == "CV" ? 1 : 0;
    } else if (l.kind == LinkKind::Pump) {
        build_pump(l, p);
    } else {
        build_valve(l, downstream, p);
    }
    if (f) {
        // The pipe's own data; the pump or valve stays on it.
        const Link& q = net_.links[size_t(f->pipe_link)];
        p.card.length = q.length;
        p.card.diameter = q.diameter;
        p.card.roughness = q.roughness;
        p.card.minor_k = q.minor + (l.kind == LinkKind::Valve ? l.minor : 0);
        // The merged pipe runs the pump's or valve's way: against the INP
        // pipe when that points towards their shared junction.
        if (f->at_from ? q.from == f->junction : q.to == f->junction) reversed_links_.insert(q.id);
    }
    const int pipe = add_pipe(p);
    pipe_of_link_[size_t(&l - net_.links.data())] = pipe;
    if (f) pipe_of_link_[size_t(f->pipe_link)] = pipe;
    if (extra_end >= 0) {
        // The short pipe from the link's own junction to its second node.
        Pipe tail;
        tail.made = "joins link " + l.id + " to " + b.id;
        tail.end1 = extra_end;
        tail.card.length = short_length();
        tail.card.diameter = p.card.diameter;
        tail.card.roughness = short_roughness();
        tail.card.fixed_grade = extra_grade;
        tail.grade_node = b.id;
        add_pipe(tail);
    }
}

// EPS tanks: a tank joined by one plain pipe has that pipe as its tank
// pipe; any other tank gets a junction of its own at its bottom and a short
// connecting pipe, which carries the tank record. A tank whose level a
// control watches always has its own junction, joined by a pipe of zero
// length: that pipe loses no head, so the grade the switch reads there is
// the tank's level (at the far end of a real pipe it would include the
// pipe's head loss, and a pump would switch on the loss of its own flow).
void Importer::build_tanks() {
    for (size_t n = 0; n < net_.nodes.size(); ++n) {
        const Node& t = net_.nodes[n];
        if (t.kind != NodeKind::Tank) continue;
        if (!opt_.eps) {
            build_tank_at_its_limit(t, int(n));
            continue;
        }
        if (!t.volume_curve.empty() &&
            !approximate("TANKS", t.line, t.id, "volume curve " + t.volume_curve + " replaced by the cylinder of the tank's diameter"))
            continue;
        variable_tanks_.insert(t.id);
        int j = 0;
        Pipe c = tank_connection(t, int(n), j);
        c.card.length = level_watched(t.id) ? 0.0 : short_length();
        c.end2 = j;
        tank_pipe_[t.id] = add_pipe(c);
    }
}

// A junction of the tank's own, and the pipe that joins it to the tank;
// the caller puts the junction at one end of the pipe.
Pipe Importer::tank_connection(const Node& t, int node, int& junction) {
    junction = add_junction(t.id, "tank", t.elevation, node);
    tank_junction_[t.id] = junction;
    Pipe c;
    c.made = "connects tank " + t.id;
    c.card.diameter = widest_at(node);
    c.card.roughness = short_roughness();
    c.card.fixed_grade = fixed_grade_of(t);
    return c;
}

// Outside an EPS a tank is a fixed grade at its initial level. The peer
// lets an empty tank only fill and a full one only drain, from the first
// solution on: such a tank gets a junction of its own, joined to it by a
// check valve that passes flow only the way the tank can take it.
void Importer::build_tank_at_its_limit(const Node& t, int node) {
    // The peer's tolerance on a tank's limits, 0.0005 ft.
    const double tolerance = net_.options.si ? 0.0005 * 0.3048 : 0.0005;
    const bool empty = t.init <= t.min + tolerance, full = t.init >= t.max - tolerance;
    if (empty == full) return;  // between its limits, or a tank that cannot move at all
    int j = 0;
    Pipe c = tank_connection(t, node, j);
    c.made += empty ? ", a check valve: the tank starts empty and can only fill"
                    : ", a check valve: the tank starts full and can only drain";
    c.card.type_code = 1;
    c.card.length = 0.01;
    (empty ? c.end1 : c.end2) = j;  // a check valve passes flow from its first end to its second
    add_pipe(c);
}

void Importer::find_folds() {
    std::set<std::string> used;
    for (size_t k = 0; k < net_.links.size(); ++k) {
        const Link& l = net_.links[k];
        bool pump = l.kind == LinkKind::Pump;
        bool prv = l.kind == LinkKind::Valve && l.valve_type == "PRV" && l.status == "ACTIVE";
        if (!pump && !prv) continue;
        for (bool at_from : {false, true}) {
            if (prv && at_from) break;
            const std::string& v = at_from ? l.from : l.to;
            const Node& n = net_.nodes[size_t(net_.node_index.at(v))];
            if (n.kind != NodeKind::Junction || n.emitter != 0 || watched_.count(v) || used.count(v)) continue;
            if (std::any_of(n.demands.begin(), n.demands.end(), [](const Demand& d) { return d.base != 0; })) continue;
            const std::vector<int>& links = links_at_[size_t(at_from ? l.from_node : l.to_node)];
            if (links.size() != 2) continue;
            int other = links[0] == int(k) ? links[1] : links[0];
            const Link& p = net_.links[size_t(other)];
            if (p.kind != LinkKind::Pipe || p.status != "OPEN" || folded_pipes_.count(p.id)) continue;
            std::string w = p.from == v ? p.to : p.from;
            if (w == (at_from ? l.to : l.from)) continue;
            // A PRV's pipe must end at a junction: its line runs from the
            // valve's grade to the pipe's far end.
            if (prv && net_.nodes[size_t(net_.node_index.at(w))].kind != NodeKind::Junction) continue;
            folds_[l.id] = {other, v, w, at_from};
            folded_pipes_.insert(p.id);
            used.insert(v);
            note(std::string(pump ? "pump " : "PRV ") + l.id + " and pipe " + p.id + " joined at junction " + v +
                 " (no demand, nothing else there) written as one pipe");
            break;
        }
    }
}

void Importer::build_links() {
    index_links();
    build_tanks();
    find_folds();
    for (Link& l : net_.links)
        if (!folded_pipes_.count(l.id)) build_link(l);
    take_tank_pipes();
}

// A tank of one plain pipe: that pipe becomes the tank pipe and the tank's
// own junction and connecting pipe go again.
bool Importer::level_watched(const std::string& tank) const { return watched_.count(tank) > 0; }

void Importer::take_tank_pipes() {
    for (auto& [tank, pipe] : tank_pipe_) {
        if (level_watched(tank)) continue;
        const std::vector<int>& at = links_at_[size_t(net_.node_index.at(tank))];
        if (at.size() != 1 || net_.links[size_t(at[0])].kind != LinkKind::Pipe) continue;
        Pipe& p = pipes_[size_t(pipe_of_link_[size_t(at[0])])];
        int j = tank_junction_.at(tank);
        int other = p.end1 == j ? p.end2 : p.end1;
        if (other < 0) continue;
        if (p.end1 == j) p.end1 = -1;
        else p.end2 = -1;
        p.card.fixed_grade = pipes_[size_t(pipe)].card.fixed_grade;
        pipes_[size_t(pipe)].dropped = true;
        junctions_[size_t(j)].dropped = true;
        tank_junction_[tank] = other;
        pipe = pipe_of_link_[size_t(at[0])];
    }
}

}  // namespace hydran::inp
