#include "inp/import_numbering.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace hydran::inp {

namespace {

// INP ids up to this number are kept as the element's number (as they
// always were; a wider range would renumber existing conversions).
constexpr int KEPT_ID_MAX = 1999;

// The number an INP id keeps; 0 for none.
int kept_number(const std::string& id) {
    if (id.empty() || id.size() > 4 || id[0] == '0') return 0;
    for (char c : id)
        if (c < '0' || c > '9') return 0;
    int n = std::stoi(id);
    return n <= KEPT_ID_MAX ? n : 0;
}

}  // namespace

// The junctions of the INP file are numbered before those the converter
// adds (between two fixed grade nodes, or to feed a PRV from a reservoir),
// so that the INP's own junctions take the numbers 1, 2, 3 ... without a
// gap where an added junction happened to be made among them.
void number_elements(DraftSet& draft) {
    std::map<int, int> node_uses, link_uses;
    for (const Junction& j : draft.junctions)
        if (!j.dropped) ++node_uses[kept_number(j.id)];
    for (const Pipe& p : draft.pipes)
        if (!p.dropped) ++link_uses[kept_number(p.id)];
    std::set<int> node_taken, link_taken;
    for (Junction& j : draft.junctions) {
        int n = kept_number(j.id);
        if (!j.dropped && n > 0 && node_uses[n] == 1) j.number = n, node_taken.insert(n);
    }
    for (Pipe& p : draft.pipes) {
        int n = kept_number(p.id);
        if (!p.dropped && n > 0 && link_uses[n] == 1) p.number = n, link_taken.insert(n);
    }
    int next = 1;
    for (bool added : {false, true})
        for (Junction& j : draft.junctions) {
            if (j.dropped || j.number || j.id.empty() != added) continue;
            while (node_taken.count(next)) ++next;
            j.number = next++;
        }
    next = 1;
    for (Pipe& p : draft.pipes) {
        if (p.dropped || p.number) continue;
        while (link_taken.count(next)) ++next;
        p.number = next++;
    }
}

ImportCounts count_elements(const DraftSet& draft) {
    ImportCounts c;
    for (const Junction& j : draft.junctions)
        if (!j.dropped) ++c.junctions;
    for (const Pipe& p : draft.pipes) {
        if (p.dropped) continue;
        ++c.pipes;
        if (p.prv || holds_psv(p) || p.end1 < 0 || p.end2 < 0) ++c.fixed_grade_nodes;
        if (p.card.pump_field != 0) ++c.pumps;
        if (std::string_view(p.kind) == "valve") ++c.valves;
    }
    c.tanks = int(draft.tank_pipe.size());
    return c;
}

}  // namespace hydran::inp
