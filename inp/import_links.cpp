#include "inp/import_links.h"

#include <algorithm>
#include <string>

#include "inp/import_pumps.h"
#include "inp/import_valves.h"

namespace hydran::inp {

namespace {

// The PRV's upstream side needs a junction: reservoir -> junction -> PRV.
int feed_prv(const InpNetwork& net, const Link& l, const Node& a, const Node& b, double hours, DraftSet& draft) {
    int j = add_junction(draft, "", b.elevation, -1);
    Pipe feed;
    feed.made = "joins " + std::string(a.kind == NodeKind::Tank ? "tank " : "reservoir ") + a.id + " to PRV " + l.id;
    feed.card.length = short_length(net);
    feed.card.diameter = l.diameter;
    feed.card.roughness = short_roughness(net);
    feed.card.fixed_grade = fixed_grade_of(net, a, hours);
    feed.grade_node = int(&a - net.nodes.data());
    feed.end2 = j;
    add_pipe(draft, feed);
    return j;
}

// The ends of the link's pipe. A link between two fixed grade nodes ends
// at a new junction (`extra_end`), which a short pipe joins to the second.
bool link_ends(const InpNetwork& net, const Link& l, const Fold* f, double hours, DraftSet& draft, Pipe& p,
               int& extra_end, double& extra_grade, ImportLog& log) {
    const int ia = f && f->at_from ? net.node_index.at(f->other) : l.from_node;
    const int ib = f && !f->at_from ? net.node_index.at(f->other) : l.to_node;
    const Node& a = net.nodes[size_t(ia)];
    const Node& b = net.nodes[size_t(ib)];
    // Only a tank has a junction of its own (draft.tank_junction).
    auto tank_junction = [&](const Node& n) {
        if (n.kind != NodeKind::Tank) return -1;
        auto it = draft.tank_junction.find(n.id);
        return it == draft.tank_junction.end() ? -1 : it->second;
    };
    const int ta = tank_junction(a), tb = tank_junction(b);
    bool fixed_a = a.kind != NodeKind::Junction && ta < 0;
    bool fixed_b = b.kind != NodeKind::Junction && tb < 0;
    auto end_of = [&](int node, int tank_end, bool fixed) {
        return fixed ? -1 : tank_end >= 0 ? tank_end : junction_of(draft, net, node, hours);
    };

    bool prv = regulates_as_prv(l);
    int e1 = end_of(ia, ta, fixed_a), e2 = end_of(ib, tb, fixed_b);
    if (prv && e1 < 0) e1 = feed_prv(net, l, a, b, hours, draft);
    if (prv && e2 < 0) {
        log.refuse(l.section, l.line, l.id, "a PRV that feeds a reservoir or tank directly");
        return false;
    }
    if (e1 < 0 && e2 < 0) {
        // Two fixed grade ends.
        extra_end = add_junction(draft, "", std::min(a.elevation, b.elevation), -1);
        extra_grade = fixed_grade_of(net, b, hours);
        e2 = extra_end;
    }
    p.end1 = e1;
    p.end2 = e2;
    p.card.fixed_grade = e1 < 0 ? fixed_grade_of(net, a, hours) : e2 < 0 ? fixed_grade_of(net, b, hours) : 0;
    p.grade_node = e1 < 0 ? ia : e2 < 0 ? ib : -1;
    return true;
}

// One INP link: a pipe from its first end to its second, where a reservoir
// or tank end is a fixed grade end. A link between two fixed grade nodes
// gets a junction of its own and a short pipe to the second node.
void build_link(const InpNetwork& net, const LinkIndex& index, const Folds& folds, const Link& l, double hours,
                DraftSet& draft, ImportLog& log) {
    Pipe p;
    p.kind = link_kind_name(l.kind);
    p.id = l.id;
    auto fold = folds.of_link.find(l.id);
    const Fold* f = fold == folds.of_link.end() ? nullptr : &fold->second;
    const Node& b = net.nodes[size_t(f && !f->at_from ? net.node_index.at(f->other) : l.to_node)];
    // A folded PRV holds the grade of the junction between valve and pipe.
    const Node& downstream = f ? net.nodes[size_t(net.node_index.at(f->junction))] : b;
    int extra_end = -1;
    double extra_grade = 0;
    if (!link_ends(net, l, f, hours, draft, p, extra_end, extra_grade, log)) return;
    if (l.kind == LinkKind::Pipe) {
        p.card.length = l.length;
        p.card.diameter = l.diameter;
        p.card.roughness = l.roughness;
        p.card.minor_k = l.minor;
        p.card.type_code = l.status == "CLOSED" ? 2 : l.status == "CV" ? 1 : 0;
    } else if (l.kind == LinkKind::Pump) {
        build_pump(net, index, l, p, log);
    } else {
        build_valve(net, index, l, downstream, p, log);
    }
    if (f) {
        // The pipe's own data; the pump or valve stays on it.
        const Link& q = net.links[size_t(f->pipe_link)];
        p.card.length = q.length;
        p.card.diameter = q.diameter;
        p.card.roughness = q.roughness;
        p.card.minor_k = q.minor + (l.kind == LinkKind::Valve ? l.minor : 0);
        // The merged pipe runs the pump's or valve's way: against the INP
        // pipe when that points towards their shared junction.
        if ((f->at_from ? from_id(net, q) : to_id(net, q)) == f->junction) draft.reversed_links.insert(q.id);
    }
    const int pipe = add_pipe(draft, p);
    draft.pipe_of_link[size_t(&l - net.links.data())] = pipe;
    if (f) draft.pipe_of_link[size_t(f->pipe_link)] = pipe;
    if (extra_end >= 0) {
        // The short pipe from the link's own junction to its second node.
        Pipe tail;
        tail.made = "joins link " + l.id + " to " + b.id;
        tail.end1 = extra_end;
        tail.card.length = short_length(net);
        tail.card.diameter = p.card.diameter;
        tail.card.roughness = short_roughness(net);
        tail.card.fixed_grade = extra_grade;
        tail.grade_node = int(&b - net.nodes.data());
        add_pipe(draft, tail);
    }
}

}  // namespace

void build_links(const InpNetwork& net, const LinkIndex& index, const Folds& folds, double hours, DraftSet& draft,
                 ImportLog& log) {
    for (const Link& l : net.links)
        if (!folds.pipes.count(l.id)) build_link(net, index, folds, l, hours, draft, log);
}

}  // namespace hydran::inp
