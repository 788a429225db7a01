// The repairs that let HYDRAN analyse what the INP network allows: parts no
// open link feeds are left out, and parts that meet only at fixed grade
// nodes or through PRVs are tied by closed pipes.
#include <numeric>
#include <string>
#include <vector>

#include "convert/importer.h"

namespace hydran::convert {

// Junctions that no open pipe joins to a fixed grade node (HYDRAN's
// open-path check would stop the run) are left out with their pipes.
void Importer::drop_unfed_junctions() {
    std::vector<std::vector<int>> adjacent(junctions_.size());
    std::vector<int> frontier;
    std::vector<char> reached(junctions_.size(), 0);
    auto reach = [&](int j) {
        if (j >= 0 && !reached[size_t(j)]) {
            reached[size_t(j)] = 1;
            frontier.push_back(j);
        }
    };
    for (const Pipe& p : pipes_) {
        if (p.dropped || p.card.type_code >= 2) continue;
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
    std::vector<std::string> dropped;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        if (junctions_[j].dropped || reached[j]) continue;
        junctions_[j].dropped = true;
        dropped.push_back(junctions_[j].id.empty() ? "(added)" : junctions_[j].id);
    }
    if (dropped.empty()) return;
    std::string list;
    for (size_t k = 0; k < dropped.size() && k < 20; ++k) list += " " + dropped[k];
    if (dropped.size() > 20) list += " ...";
    note(std::to_string(dropped.size()) + " junctions that no open link joins to a reservoir or tank left out:" + list);
    for (Pipe& p : pipes_) {
        if (p.dropped) continue;
        bool gone = (p.end1 >= 0 && junctions_[size_t(p.end1)].dropped) ||
                    (p.end2 >= 0 && junctions_[size_t(p.end2)].dropped);
        if (!gone) continue;
        p.dropped = true;
        if (!p.id.empty()) note(p.kind + " " + p.id + " left out with its junctions");
    }
}

// The structural check counts pipes between junctions: parts of the
// network that meet only at fixed grade nodes or through PRVs are tied
// together by closed pipes.
void Importer::tie_components() {
    std::vector<int> parent(junctions_.size());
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
    for (const Pipe& p : pipes_)
        if (!p.dropped && !p.prv && p.end1 >= 0 && p.end2 >= 0) parent[size_t(find(p.end1))] = find(p.end2);
    int first = -1;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        if (junctions_[j].dropped) continue;
        if (first < 0) {
            first = int(j);
            continue;
        }
        if (find(int(j)) == find(first)) continue;
        // Prefer tying across a PRV, between the valve's own junctions.
        int a = first, b = int(j);
        for (const Pipe& p : pipes_)
            if (!p.dropped && p.prv && ((find(p.end1) == find(first) && find(p.end2) == find(int(j))) ||
                                        (find(p.end2) == find(first) && find(p.end1) == find(int(j))))) {
                a = p.end1;
                b = p.end2;
                break;
            }
        Pipe tie;
        tie.made = "closed tie between parts of the network";
        tie.end1 = a;
        tie.end2 = b;
        tie.card.type_code = 2;
        tie.card.length = short_length();
        tie.card.diameter = si_ ? 100.0 : 4.0;
        tie.card.roughness = short_roughness();
        add_pipe(tie);
        parent[size_t(find(b))] = find(a);
    }
}

}  // namespace hydran::convert
