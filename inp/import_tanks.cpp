#include "inp/import_tanks.h"

#include <string>
#include <vector>

namespace hydran::inp {

namespace {

// A junction of the tank's own, and the pipe that joins it to the tank;
// the caller puts the junction at one end of the pipe.
Pipe tank_connection(const InpNetwork& net, const LinkIndex& index, const Node& t, int node, DraftSet& draft,
                     int& junction) {
    junction = add_junction(draft, t.id, t.elevation, node);
    draft.tank_junction[t.id] = junction;
    Pipe c;
    c.made = "connects tank " + t.id;
    c.card.diameter = widest_at(net, index, node);
    c.card.roughness = short_roughness(net);
    c.card.fixed_grade = fixed_grade_of(net, t, 0.0);  // a tank's grade is its initial level at any hour
    return c;
}

// Outside an EPS a tank is a fixed grade at its initial level. The peer
// lets an empty tank only fill and a full one only drain, from the first
// solution on: such a tank gets a junction of its own, joined to it by a
// check valve that passes flow only the way the tank can take it.
void build_tank_at_its_limit(const InpNetwork& net, const LinkIndex& index, const Node& t, int node,
                             DraftSet& draft) {
    // The peer's tolerance on a tank's limits, 0.0005 ft.
    const double tolerance = net.options.si ? 0.0005 * 0.3048 : 0.0005;
    const bool empty = t.init <= t.min + tolerance, full = t.init >= t.max - tolerance;
    if (empty == full) return;  // between its limits, or a tank that cannot move at all
    int j = 0;
    Pipe c = tank_connection(net, index, t, node, draft, j);
    c.made += empty ? ", a check valve: the tank starts empty and can only fill"
                    : ", a check valve: the tank starts full and can only drain";
    c.card.type_code = 1;
    c.card.length = 0.01;
    (empty ? c.end1 : c.end2) = j;  // a check valve passes flow from its first end to its second
    add_pipe(draft, c);
}

// A volume curve holds the tank's volume (Y) up to each depth above its
// bottom (X); the EPS follows it from point to point, so its depths must
// rise and its volumes not fall.
bool volume_curve_usable(const InpNetwork& net, const Node& t, ImportLog& log) {
    auto it = net.curves.find(t.volume_curve);
    std::string why;
    if (it == net.curves.end()) {
        why = "not found";
    } else if (it->second.size() < 2) {
        why = "has fewer than 2 points";
    } else {
        for (size_t k = 1; k < it->second.size() && why.empty(); ++k)
            if (!(it->second[k].first > it->second[k - 1].first) || it->second[k].second < it->second[k - 1].second)
                why = "has depths that do not rise or volumes that fall";
    }
    if (why.empty()) return true;
    log.refuse("TANKS", t.line, t.id, "volume curve " + t.volume_curve + " " + why);
    return false;
}

}  // namespace

// A tank whose level a control watches always has its own junction, joined
// by a pipe of zero length: that pipe loses no head, so the grade the
// switch reads there is the tank's level (at the far end of a real pipe it
// would include the pipe's head loss, and a pump would switch on the loss
// of its own flow).
void build_tanks(const InpNetwork& net, const LinkIndex& index, bool eps, DraftSet& draft, ImportLog& log) {
    for (size_t n = 0; n < net.nodes.size(); ++n) {
        const Node& t = net.nodes[n];
        if (t.kind != NodeKind::Tank) continue;
        if (!eps) {
            build_tank_at_its_limit(net, index, t, int(n), draft);
            continue;
        }
        if (!t.volume_curve.empty() && !volume_curve_usable(net, t, log)) continue;
        int j = 0;
        Pipe c = tank_connection(net, index, t, int(n), draft, j);
        c.card.length = level_watched(index, t.id) ? 0.0 : short_length(net);
        c.end2 = j;
        draft.tank_pipe[t.id] = add_pipe(draft, c);
    }
}

void take_tank_pipes(const InpNetwork& net, const LinkIndex& index, DraftSet& draft) {
    for (auto& [tank, pipe] : draft.tank_pipe) {
        if (level_watched(index, tank)) continue;
        const std::vector<int>& at = index.links_at[size_t(net.node_index.at(tank))];
        if (at.size() != 1 || net.links[size_t(at[0])].kind != LinkKind::Pipe) continue;
        Pipe& p = draft.pipes[size_t(draft.pipe_of_link[size_t(at[0])])];
        int j = draft.tank_junction.at(tank);
        int other = p.end1 == j ? p.end2 : p.end1;
        if (other < 0) continue;
        if (p.end1 == j) p.end1 = -1;
        else p.end2 = -1;
        p.card.fixed_grade = draft.pipes[size_t(pipe)].card.fixed_grade;
        draft.pipes[size_t(pipe)].dropped = true;
        draft.junctions[size_t(j)].dropped = true;
        draft.tank_junction[tank] = other;
        pipe = draft.pipe_of_link[size_t(at[0])];
    }
}

}  // namespace hydran::inp
