/*
 * Builds up the draft's junction and pipe tables and answers lookups into them, with elements
 * known by their index and -1 standing for none.
 */
#include "inp/import_draft.h"

namespace hydran::inp {

int add_junction(DraftSet& draft, const std::string& id, double elevation, int node) {
    Junction j;
    j.id = id;
    j.elevation = elevation;
    j.node = node;
    draft.junctions.push_back(j);
    return int(draft.junctions.size()) - 1;
}

int add_pipe(DraftSet& draft, const Pipe& p) {
    draft.pipes.push_back(p);
    return int(draft.pipes.size()) - 1;
}

// The first call for a node settles its demand: a later call with other `hours` returns the same
// junction unchanged. A reservoir or tank gets a junction too, with its demand left at 0.
int junction_of(DraftSet& draft, const InpNetwork& net, int n, double hours) {
    if (draft.junction_of_node[size_t(n)] >= 0) return draft.junction_of_node[size_t(n)];
    const Node& node = net.nodes[size_t(n)];
    const int j = add_junction(draft, node.id, node.elevation, n);
    if (node.kind == NodeKind::Junction) draft.junctions[size_t(j)].demand = demand_at(net, node, hours);
    draft.junction_of_node[size_t(n)] = j;
    return j;
}

int pipe_of_link(const DraftSet& draft, const InpNetwork& net, const std::string& link_id) {
    auto it = net.link_index.find(link_id);
    return it == net.link_index.end() ? -1 : draft.pipe_of_link[size_t(it->second)];
}

// The sign is tested first because -1 must not reach the table: cast to size_t it would be an
// index far out of range.
bool junction_kept(const DraftSet& draft, int junction) {
    return junction >= 0 && !draft.junctions[size_t(junction)].dropped;
}

bool pipe_kept(const DraftSet& draft, int pipe) { return pipe >= 0 && !draft.pipes[size_t(pipe)].dropped; }

double fixed_grade_of(const InpNetwork& net, const Node& n, double hours) {
    if (n.kind == NodeKind::Tank) return n.elevation + n.init;
    return reservoir_head_at(net, n, hours);
}

double short_length(const InpNetwork& net) { return net.options.si ? 3.0 : 10.0; }

double short_roughness(const InpNetwork& net) { return net.options.viscosity > 0 ? 0.1 : 140.0; }

}  // namespace hydran::inp
