#include "inp/import_map.h"

#include <cstddef>
#include <utility>

namespace hydran::inp {

namespace {

// The number an INP node has in the data set: its junction's, or for a
// fixed grade node the number of the first pipe that ends at it (from
// `first_pipe_at`); 0 when it was left out.
int map_number_of(const InpNetwork& net, const DraftSet& draft, std::size_t node,
                  const std::vector<int>& first_pipe_at) {
    const Node& n = net.nodes[node];
    int number = 0;
    const int j = draft.junction_of_node[node];
    if (junction_kept(draft, j)) number = draft.junctions[size_t(j)].number;
    if (draft.tank_junction.count(n.id)) {
        int tj = draft.tank_junction.at(n.id);
        if (draft.junctions[size_t(tj)].id == n.id) number = draft.junctions[size_t(tj)].number;
    }
    if (n.kind != NodeKind::Junction && number == 0) number = first_pipe_at[node];
    return number;
}

}  // namespace

std::vector<int> kept_pipe_numbers(const DraftSet& draft) {
    std::vector<int> numbers(draft.pipes.size(), 0);
    for (std::size_t p = 0; p < draft.pipes.size(); ++p)
        if (pipe_kept(draft, int(p))) numbers[p] = draft.pipes[p].number;
    return numbers;
}

std::vector<MapRow> map_rows(const InpNetwork& net, const DraftSet& draft, const std::vector<int>& pipe_numbers) {
    // The number of the pipe of each link, 0 for none kept.
    auto number_of_link = [&](std::size_t link) {
        const int p = draft.pipe_of_link[link];
        return p < 0 ? 0 : pipe_numbers[size_t(p)];
    };
    // The number of the first link, in INP order, that ends at each node
    // and was kept: one pass over the links, however many reservoirs and
    // tanks there are.
    std::vector<int> first_pipe_at(net.nodes.size(), 0);
    for (std::size_t k = 0; k < net.links.size(); ++k) {
        const int number = number_of_link(k);
        if (number == 0) continue;
        for (int end : {net.links[k].from_node, net.links[k].to_node})
            if (first_pipe_at[size_t(end)] == 0) first_pipe_at[size_t(end)] = number;
    }
    std::vector<MapRow> map;
    map.reserve(net.nodes.size() + net.links.size());
    for (std::size_t k = 0; k < net.nodes.size(); ++k) {
        const Node& n = net.nodes[k];
        MapRow row{node_kind_name(n.kind), map_number_of(net, draft, k, first_pipe_at), n.id, n.x, n.y};
        if (n.kind == NodeKind::Junction && row.number == 0) continue;  // left out
        map.push_back(std::move(row));
    }
    for (std::size_t k = 0; k < net.links.size(); ++k) {
        const Link& l = net.links[k];
        const int number = number_of_link(k);
        if (number == 0) continue;
        map.push_back({link_kind_name(l.kind), number, l.id, "", "", draft.reversed_links.count(l.id) > 0});
    }
    return map;
}

}  // namespace hydran::inp
