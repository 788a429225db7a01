/*
 * Walks the links in order and pairs each pump or PRV with at most one open pipe, across a
 * junction that carries nothing of its own. The link index tells what meets at a junction, and the
 * set of pipes already taken keeps a pipe between two pumps from being folded twice: the earlier
 * link gets it.
 */
#include "inp/import_folds.h"

#include <algorithm>
#include <set>
#include <vector>

namespace hydran::inp {

Folds find_folds(const InpNetwork& net, const LinkIndex& index, ImportLog& log) {
    Folds folds;
    std::set<std::string> used;
    for (size_t k = 0; k < net.links.size(); ++k) {
        const Link& l = net.links[k];
        bool pump = l.kind == LinkKind::Pump;
        bool prv = regulates_as_prv(net, l);
        if (!pump && !prv) continue;
        // The to end is tried first; a pump that finds no pipe there tries its from end, a PRV
        // does not.
        for (bool at_from : {false, true}) {
            if (prv && at_from) break;
            const std::string& v = at_from ? from_id(net, l) : to_id(net, l);
            const Node& n = net.nodes[size_t(net.node_index.at(v))];
            if (n.kind != NodeKind::Junction || n.emitter != 0 || level_watched(index, v) || used.count(v)) continue;
            if (std::any_of(n.demands.begin(), n.demands.end(), [](const Demand& d) { return d.base != 0; })) continue;
            const std::vector<int>& links = index.links_at[size_t(at_from ? l.from_node : l.to_node)];
            if (links.size() != 2) continue;
            // With links {4, 7} at the junction and k = 4, the other is 7.
            int other = links[0] == int(k) ? links[1] : links[0];
            const Link& p = net.links[size_t(other)];
            if (p.kind != LinkKind::Pipe || p.status != "OPEN" || folds.pipes.count(p.id)) continue;
            std::string w = from_id(net, p) == v ? to_id(net, p) : from_id(net, p);
            // A pipe that leads back to the link's own other end would give a joined pipe with
            // both ends at one node.
            if (w == (at_from ? to_id(net, l) : from_id(net, l))) continue;
            // A PRV's pipe must end at a junction: its line runs from the
            // valve's grade to the pipe's far end.
            if (prv && net.nodes[size_t(net.node_index.at(w))].kind != NodeKind::Junction) continue;
            folds.of_link[l.id] = {other, v, w, at_from};
            folds.pipes.insert(p.id);
            used.insert(v);
            log.note(std::string(pump ? "pump " : "PRV ") + l.id + " and pipe " + p.id + " joined at junction " + v +
                     " (no demand, nothing else there) written as one pipe");
            break;
        }
    }
    return folds;
}

}  // namespace hydran::inp
