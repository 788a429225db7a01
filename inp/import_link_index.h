// What the building steps ask about the links node by node, gathered in
// one pass so that no step goes through every link for each pump, valve or
// tank: the links at each node, the widest pipe or valve there, and the
// nodes whose level or pressure a control watches.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "inp/inp_network.h"

namespace hydran::inp {

struct LinkIndex {
    std::vector<std::vector<int>> links_at;    // node index -> its links, in INP order
    std::vector<double> widest;                // node index -> widest pipe or valve there
    std::unordered_set<std::string> watched;   // nodes a level or pressure control watches
};

LinkIndex index_links(const InpNetwork& net);

// The widest pipe or valve at `node`; 12 in or 300 mm where there is none.
double widest_at(const InpNetwork& net, const LinkIndex& index, int node);
// Whether a level or pressure control watches the node of that id.
bool level_watched(const LinkIndex& index, const std::string& node);

}  // namespace hydran::inp
