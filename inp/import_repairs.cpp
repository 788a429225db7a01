#include "inp/import_repairs.h"

#include <numeric>
#include <string>
#include <vector>

namespace hydran::inp {

std::vector<char> fed_junctions(const DraftSet& draft) {
    std::vector<std::vector<int>> adjacent(draft.junctions.size());
    std::vector<int> frontier;
    std::vector<char> reached(draft.junctions.size(), 0);
    auto reach = [&](int j) {
        if (j >= 0 && !reached[size_t(j)]) {
            reached[size_t(j)] = 1;
            frontier.push_back(j);
        }
    };
    for (const Pipe& p : draft.pipes) {
        // A PSV's line is no source and joins nothing: the grade it holds
        // at its first end is the water's from elsewhere.
        if (p.dropped || p.card.type_code >= 2 || holds_psv(p)) continue;
        if (p.prv) {
            reach(p.end2);
        } else if (p.end1 < 0 || p.end2 < 0) {
            reach(p.end1 < 0 ? p.end2 : p.end1);
        } else {
            adjacent[size_t(p.end1)].push_back(p.end2);
            adjacent[size_t(p.end2)].push_back(p.end1);
        }
    }
    while (!frontier.empty()) {
        int j = frontier.back();
        frontier.pop_back();
        for (int k : adjacent[size_t(j)]) reach(k);
    }
    return reached;
}

void drop_unfed_junctions(DraftSet& draft, ImportLog& log) {
    const std::vector<char> reached = fed_junctions(draft);
    std::vector<std::string> dropped;
    for (size_t j = 0; j < draft.junctions.size(); ++j) {
        if (draft.junctions[j].dropped || reached[j]) continue;
        draft.junctions[j].dropped = true;
        dropped.push_back(draft.junctions[j].id.empty() ? "(added)" : draft.junctions[j].id);
    }
    if (dropped.empty()) return;
    std::string list;
    for (size_t k = 0; k < dropped.size() && k < 20; ++k) list += " " + dropped[k];
    if (dropped.size() > 20) list += " ...";
    log.note(std::to_string(dropped.size()) + " junctions that no open link joins to a reservoir or tank left out:" + list);
    for (Pipe& p : draft.pipes) {
        if (p.dropped) continue;
        bool gone = (p.end1 >= 0 && draft.junctions[size_t(p.end1)].dropped) ||
                    (p.end2 >= 0 && draft.junctions[size_t(p.end2)].dropped);
        if (!gone) continue;
        p.dropped = true;
        if (!p.id.empty()) log.note(std::string(p.kind) + " " + p.id + " left out with its junctions");
    }
}

// The structural check counts pipes between junctions: parts of the
// network that meet only at fixed grade nodes or through PRVs are tied
// together by closed pipes. The parts are taken in the order of their first
// junction, and each is tied to the parts before it (all tied together by
// then): across the first PRV in pipe order that joins it to one of them,
// else by a closed pipe from the network's first junction to its own first
// junction. One pass over the pipes and one over the junctions, so a network
// of tens of thousands of parts converts as fast as one of a single part.
void tie_components(const InpNetwork& net, DraftSet& draft) {
    std::vector<int> parent(draft.junctions.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Iterative, halving the path as it goes: a recursive find overflows
    // the stack on a long chain of junctions (tens of thousands).
    auto find = [&parent](int x) {
        while (parent[size_t(x)] != x) {
            parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            x = parent[size_t(x)];
        }
        return x;
    };
    for (const Pipe& p : draft.pipes)
        if (!p.dropped && !p.prv && !holds_psv(p) && p.end1 >= 0 && p.end2 >= 0)
            parent[size_t(find(p.end1))] = find(p.end2);
    // Each part's first junction, kept at the part's root.
    std::vector<int> first_of(draft.junctions.size(), -1);
    for (size_t j = 0; j < draft.junctions.size(); ++j) {
        if (draft.junctions[j].dropped) continue;
        int r = find(int(j));
        if (first_of[size_t(r)] < 0) first_of[size_t(r)] = int(j);
    }
    // The PRV that ties each part to the parts before it, kept at its root.
    std::vector<int> prv_of(draft.junctions.size(), -1);
    for (size_t k = 0; k < draft.pipes.size(); ++k) {
        const Pipe& p = draft.pipes[k];
        if (p.dropped || !(p.prv || holds_psv(p)) || p.end1 < 0 || p.end2 < 0) continue;
        int r1 = find(p.end1), r2 = find(p.end2);
        if (r1 == r2 || first_of[size_t(r1)] < 0 || first_of[size_t(r2)] < 0) continue;
        int later = first_of[size_t(r1)] > first_of[size_t(r2)] ? r1 : r2;
        if (prv_of[size_t(later)] < 0) prv_of[size_t(later)] = int(k);
    }
    int first = -1;
    for (size_t j = 0; j < draft.junctions.size(); ++j) {
        if (draft.junctions[j].dropped) continue;
        if (first < 0) {
            first = int(j);
            continue;
        }
        int r = find(int(j));
        if (first_of[size_t(r)] != int(j)) continue;
        int a = first, b = int(j);
        if (int k = prv_of[size_t(r)]; k >= 0) {
            a = draft.pipes[size_t(k)].end1;
            b = draft.pipes[size_t(k)].end2;
        }
        Pipe tie;
        tie.made = "closed tie between parts of the network";
        tie.end1 = a;
        tie.end2 = b;
        tie.card.type_code = 2;
        tie.card.length = short_length(net);
        tie.card.diameter = net.options.si ? 100.0 : 4.0;
        tie.card.roughness = short_roughness(net);
        add_pipe(draft, tie);
    }
}

}  // namespace hydran::inp
