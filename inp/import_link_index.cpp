/*
 * Goes once over the links and controls, so that later steps can ask what meets at a node without
 * searching the network again.
 */
#include "inp/import_link_index.h"

#include <algorithm>

namespace hydran::inp {

LinkIndex index_links(const InpNetwork& net) {
    LinkIndex index;
    index.links_at.assign(net.nodes.size(), {});
    index.widest.assign(net.nodes.size(), 0.0);
    for (size_t k = 0; k < net.links.size(); ++k) {
        const Link& l = net.links[k];
        for (int end : {l.from_node, l.to_node}) {
            index.links_at[size_t(end)].push_back(int(k));
            // Pumps are left out, so a node with nothing but pumps keeps 0 and widest_at falls
            // back to 300 or 12.
            if (l.kind != LinkKind::Pump) index.widest[size_t(end)] = std::max(index.widest[size_t(end)], l.diameter);
        }
    }
    for (const Control& c : net.controls)
        if (!c.timed) index.watched.insert(c.node);
    return index;
}

double widest_at(const InpNetwork& net, const LinkIndex& index, int node) {
    const double widest = index.widest[size_t(node)];
    return widest > 0 ? widest : (net.options.si ? 300.0 : 12.0);
}

// Junctions whose pressure a control tests count as well, not only tanks.
bool level_watched(const LinkIndex& index, const std::string& node) { return index.watched.count(node) > 0; }

}  // namespace hydran::inp
