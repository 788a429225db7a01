// Places and kinds of the drawn elements.
#include "view/network_map.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace hydran::view {

namespace {

const MapPoint* find_point(const std::map<int, MapPoint>& table, int number) {
    auto it = table.find(number);
    return it == table.end() ? nullptr : &it->second;
}

// The map file's record of a pipe, whatever kind it was filed under.
const MapPoint* find_pipe(const CoordsFile& c, int number) {
    if (const MapPoint* p = find_point(c.pipes, number)) return p;
    if (const MapPoint* p = find_point(c.pumps, number)) return p;
    return find_point(c.valves, number);
}

// A fixed grade end the map file gives no place (a reservoir's place goes
// with the first of its pipes only): beside its junction, away from the
// junction's other neighbours, at a third of the usual pipe length.
void place_fixed_ends_beside_junctions(LayoutGraph& graph, size_t junction_count) {
    std::vector<std::vector<int>> neighbours(size_t(graph.node_count));
    std::vector<double> lengths;
    for (auto [a, b] : graph.edges) {
        neighbours[size_t(a)].push_back(b);
        neighbours[size_t(b)].push_back(a);
        if (graph.fixed[size_t(a)] && graph.fixed[size_t(b)])
            lengths.push_back(std::hypot(graph.fixed[size_t(a)]->first - graph.fixed[size_t(b)]->first,
                                         graph.fixed[size_t(a)]->second - graph.fixed[size_t(b)]->second));
    }
    std::sort(lengths.begin(), lengths.end());
    double step = lengths.empty() || lengths[lengths.size() / 2] == 0 ? 1.0 : lengths[lengths.size() / 2] / 3;
    std::vector<int> placed_at(junction_count, 0);
    for (size_t k = junction_count; k < size_t(graph.node_count); ++k) {
        if (graph.fixed[k] || neighbours[k].empty()) continue;
        int j = neighbours[k][0];
        auto [x, y] = *graph.fixed[size_t(j)];
        double ax = 0, ay = 0;
        for (int n : neighbours[size_t(j)])
            if (n != int(k) && graph.fixed[size_t(n)]) {
                ax += graph.fixed[size_t(n)]->first - x;
                ay += graph.fixed[size_t(n)]->second - y;
            }
        double len = std::hypot(ax, ay);
        // Away from the neighbours; straight up when they balance out.
        double dx = len > 0 ? -ax / len : 0, dy = len > 0 ? -ay / len : 1;
        // Further ends at the same junction fan out by 40 degrees each.
        double turn = 0.7 * double(placed_at[size_t(j)]++);
        double rx = dx * std::cos(turn) - dy * std::sin(turn), ry = dx * std::sin(turn) + dy * std::cos(turn);
        graph.fixed[k] = Point{x + rx * step, y + ry * step};
    }
}

}  // namespace

bool make_network_map(const DataSetGeometry& g, const CoordsFile* coords, NetworkMap& map,
                      std::string* error) {
    size_t nj = g.junctions.size(), nf = g.fixed_grade_pipes.size(), np = g.pipes.size();
    map = NetworkMap{};
    map.junction_id.resize(nj);
    map.pipe_id.resize(np);
    map.pipe_is_valve.assign(np, false);
    map.fixed_kind.assign(nf, FixedKind::Unknown);

    std::unordered_map<int, int> junction_index;
    for (size_t j = 0; j < nj; ++j) junction_index[g.junctions[j]] = int(j);

    // Layout nodes: the junctions, then one fixed grade node per pipe with
    // a fixed grade end (each such pipe has its own fixed grade node).
    LayoutGraph graph;
    graph.node_count = int(nj + nf);
    graph.fixed.assign(nj + nf, std::nullopt);
    std::vector<int> fixed_slot(np, -1);
    for (size_t k = 0; k < nf; ++k) fixed_slot[size_t(g.fixed_grade_pipes[k])] = int(nj + k);
    auto end_node = [&](size_t pipe, int node) {
        if (node == 0) return fixed_slot[pipe];
        auto it = junction_index.find(node);
        return it == junction_index.end() ? -1 : it->second;
    };
    for (size_t i = 0; i < np; ++i) {
        int a = end_node(i, g.pipes[i].node1), b = end_node(i, g.pipes[i].node2);
        if (a >= 0 && b >= 0 && a != b) graph.edges.emplace_back(a, b);
    }

    if (coords) {
        // A tank or reservoir that the converter had to make a junction of
        // is filed under its kind with the junction's number.
        for (size_t j = 0; j < nj; ++j) {
            const MapPoint* p = find_point(coords->junctions, g.junctions[j]);
            if (!p) p = find_point(coords->tanks, g.junctions[j]);
            if (!p) p = find_point(coords->reservoirs, g.junctions[j]);
            if (p) {
                map.junction_id[j] = p->id;
                graph.fixed[j] = p->xy;
            }
        }
        for (size_t i = 0; i < np; ++i) {
            if (const MapPoint* p = find_pipe(*coords, g.pipes[i].number)) map.pipe_id[i] = p->id;
            map.pipe_is_valve[i] = find_point(coords->valves, g.pipes[i].number) != nullptr;
        }
        for (size_t k = 0; k < nf; ++k) {
            int number = g.pipes[size_t(g.fixed_grade_pipes[k])].number;
            const MapPoint* p = nullptr;
            if ((p = find_point(coords->tanks, number))) {
                map.fixed_kind[k] = FixedKind::Tank;
            } else if ((p = find_point(coords->reservoirs, number))) {
                map.fixed_kind[k] = FixedKind::Reservoir;
            } else if (find_point(coords->valves, number)) {
                map.fixed_kind[k] = FixedKind::Prv;
            }
            if (p) graph.fixed[nj + k] = p->xy;
        }
    }

    bool junctions_placed = true;
    for (size_t j = 0; j < nj; ++j) junctions_placed = junctions_placed && graph.fixed[j].has_value();
    if (junctions_placed) place_fixed_ends_beside_junctions(graph, nj);
    bool all_placed = true;
    for (const auto& f : graph.fixed) all_placed = all_placed && f.has_value();
    std::vector<Point> places;
    if (all_placed) {
        for (const auto& f : graph.fixed) places.push_back(*f);
    } else {
        bool any_placed = false;
        for (const auto& f : graph.fixed) any_placed = any_placed || f.has_value();
        if (!any_placed) graph.fixed.clear();
        if (!lay_out_graph(graph, places, error)) return false;
        map.laid_out = true;
    }
    map.junction_xy.assign(places.begin(), places.begin() + long(nj));
    map.fixed_xy.assign(places.begin() + long(nj), places.end());
    return true;
}

}  // namespace hydran::view
