// Places and kinds of the drawn elements.
#include "view/network_map.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace hydran::view {

namespace {

// The elements of a data set by their numbers. Layout nodes are the
// junctions (0 .. nj-1), then one node per pipe with a fixed grade end
// (each such pipe has its own fixed grade node in HYDRAN).
struct Network {
    const DataSetGeometry& g;
    size_t nj, nf, np;
    std::unordered_map<int, int> junction_of;  // node number -> junction index
    std::unordered_map<int, int> pipe_of;      // pipe number -> pipe index
    std::vector<int> fixed_of_pipe;            // pipe index -> fixed end, or -1

    explicit Network(const DataSetGeometry& geometry)
        : g(geometry), nj(g.junctions.size()), nf(g.fixed_grade_pipes.size()), np(g.pipes.size()),
          fixed_of_pipe(np, -1) {
        for (size_t j = 0; j < nj; ++j) junction_of[g.junctions[j]] = int(j);
        for (size_t i = 0; i < np; ++i) pipe_of.emplace(g.pipes[i].number, int(i));
        for (size_t k = 0; k < nf; ++k) fixed_of_pipe[size_t(g.fixed_grade_pipes[k])] = int(k);
    }
    int junction(int number) const {
        auto it = junction_of.find(number);
        return it == junction_of.end() ? -1 : it->second;
    }
    int pipe(int number) const {
        auto it = pipe_of.find(number);
        return it == pipe_of.end() ? -1 : it->second;
    }
    // Layout node of a pipe's end as GEOMETRY gives it, or -1.
    int end_node(size_t pipe, int node) const {
        if (node == 0) return fixed_of_pipe[pipe] < 0 ? -1 : int(nj) + fixed_of_pipe[pipe];
        return junction(node);
    }
    // The junction at the other end of a pipe with a fixed grade end.
    int junction_beside(int fixed_end) const {
        const GeometryPipe& p = g.pipes[size_t(g.fixed_grade_pipes[size_t(fixed_end)])];
        return junction(p.node1 != 0 ? p.node1 : p.node2);
    }
};

LayoutGraph network_graph(const Network& n) {
    LayoutGraph graph;
    graph.node_count = int(n.nj + n.nf);
    graph.fixed.assign(n.nj + n.nf, std::nullopt);
    for (size_t i = 0; i < n.np; ++i) {
        int a = n.end_node(i, n.g.pipes[i].node1), b = n.end_node(i, n.g.pipes[i].node2);
        if (a >= 0 && b >= 0 && a != b) graph.edges.emplace_back(a, b);
    }
    return graph;
}

// ---------------------------------------------------------------------------
// The map file laid over the network: every row must name an element of
// its kind, and no element may be named twice; a file of another network,
// or of numbers shifted by one, is refused at its first line that does not
// fit.

class MapFileFit {
public:
    MapFileFit(const Network& n, const CoordsFile& c, NetworkMap& map, LayoutGraph& graph)
        : n_(n), c_(c), map_(map), places_(graph.fixed), junction_row_(n.nj, false),
          link_row_(n.np, false), fixed_row_(n.nf, 0) {}

    bool apply(std::string* error) {
        error_ = error;
        if (!apply_junctions() || !apply_links() || !apply_fixed_ends(c_.reservoirs, FixedKind::Reservoir) ||
            !apply_tanks())
            return false;
        mark_prv_lines();
        for (size_t i = 0; i < n_.np; ++i) map_.pipe_added[i] = !link_row_[i];
        for (size_t j = 0; j < n_.nj; ++j) map_.junction_added[j] = !junction_row_[j];
        return true;
    }
    // Fixed grade ends that a row of the map file names.
    bool named(size_t fixed_end) const { return fixed_row_[fixed_end] != 0; }
    bool has_link_row(size_t pipe) const { return link_row_[pipe]; }

private:
    bool misfit(const MapPoint& p, const std::string& what) {
        *error_ = c_.file_name + ": line " + std::to_string(p.line) + ": " + what +
                  ": the map file does not fit the network";
        return false;
    }

    bool apply_junctions() {
        for (const auto& [number, p] : c_.junctions) {
            int j = n_.junction(number);
            if (j < 0) return misfit(p, "junction " + std::to_string(number) + " is no junction of the network");
            map_.junction_id[size_t(j)] = p.id;
            places_[size_t(j)] = p.xy;
            junction_row_[size_t(j)] = true;
        }
        return true;
    }

    bool apply_links() {
        // A pump or valve joined with its pipe shares the pipe's number: the
        // pump's or valve's id names the HYDRAN pipe, as its symbol is drawn.
        for (const auto* table : {&c_.pipes, &c_.valves, &c_.pumps}) {
            const char* kind = table == &c_.pipes ? "pipe " : table == &c_.pumps ? "pump " : "valve ";
            for (const auto& [number, p] : *table) {
                int i = n_.pipe(number);
                if (i < 0) return misfit(p, kind + std::to_string(number) + " is no pipe of the network");
                if (table == &c_.pumps && n_.g.pipes[size_t(i)].pump_field == 0)
                    return misfit(p, "pump " + std::to_string(number) + ": pipe " + std::to_string(number) +
                                         " of the network has no pump");
                map_.pipe_id[size_t(i)] = p.id;
                map_.pipe_reversed[size_t(i)] = p.reversed;
                if (table == &c_.valves) map_.pipe_is_valve[size_t(i)] = true;
                link_row_[size_t(i)] = true;
            }
        }
        return true;
    }

    bool name_fixed_end(const MapPoint& p, int number, int k, FixedKind kind) {
        const char* what = kind == FixedKind::Tank ? "tank " : "reservoir ";
        if (fixed_row_[size_t(k)] != 0)
            return misfit(p, what + std::to_string(number) + ": the fixed grade end of pipe " + std::to_string(number) +
                                 " is named twice (also on line " + std::to_string(fixed_row_[size_t(k)]) + ")");
        fixed_row_[size_t(k)] = p.line;
        map_.fixed_kind[size_t(k)] = kind;
        map_.fixed_id[size_t(k)] = p.id;
        places_[n_.nj + size_t(k)] = p.xy;
        return true;
    }

    bool apply_fixed_ends(const std::map<int, MapPoint>& table, FixedKind kind) {
        for (const auto& [number, p] : table) {
            int i = n_.pipe(number);
            if (i < 0 || n_.fixed_of_pipe[size_t(i)] < 0)
                return misfit(p, "reservoir " + std::to_string(number) + ": the network has no pipe " +
                                     std::to_string(number) + " with a fixed grade end");
            if (!name_fixed_end(p, number, n_.fixed_of_pipe[size_t(i)], kind)) return false;
        }
        return true;
    }

    // A pipe the map file does not name that joins a fixed grade end to
    // junction j: the converter's short pipe that carries a tank's record.
    bool tank_pipe_at(int j) const {
        for (size_t k = 0; k < n_.nf; ++k)
            if (!link_row_[size_t(n_.g.fixed_grade_pipes[k])] && n_.junction_beside(int(k)) == j) return true;
        return false;
    }

    // A tank is named by the first pipe that joins it, or by the junction
    // the converter gave it (a junction no junction row names).
    bool apply_tanks() {
        for (const auto& [number, p] : c_.tanks) {
            int j = n_.junction(number);
            int i = n_.pipe(number);
            bool by_pipe = i >= 0 && n_.fixed_of_pipe[size_t(i)] >= 0;
            bool by_junction = j >= 0 && !junction_row_[size_t(j)] && (!by_pipe || tank_pipe_at(j));
            if (by_junction) {
                map_.junction_is_tank[size_t(j)] = true;
                map_.junction_id[size_t(j)] = p.id;
                places_[size_t(j)] = p.xy;
                junction_row_[size_t(j)] = true;
            } else if (by_pipe) {
                if (!name_fixed_end(p, number, n_.fixed_of_pipe[size_t(i)], FixedKind::Tank)) return false;
            } else {
                return misfit(p, "tank " + std::to_string(number) + ": the network has neither a pipe " +
                                     std::to_string(number) + " with a fixed grade end nor a junction " +
                                     std::to_string(number) + " of its own");
            }
        }
        return true;
    }

    // A valve whose pipe has a fixed grade end is a PRV line.
    void mark_prv_lines() {
        for (size_t k = 0; k < n_.nf; ++k)
            if (!named(k) && map_.pipe_is_valve[size_t(n_.g.fixed_grade_pipes[k])]) map_.fixed_kind[k] = FixedKind::Prv;
    }

    const Network& n_;
    const CoordsFile& c_;
    NetworkMap& map_;
    std::vector<std::optional<Point>>& places_;
    std::vector<bool> junction_row_, link_row_;
    std::vector<long> fixed_row_;  // line of the row that names it, or 0
    std::string* error_ = nullptr;
};

// ---------------------------------------------------------------------------
// One symbol per reservoir or tank. HYDRAN gives every pipe that joins one
// a fixed grade end of its own; the map file names the first of them (or
// the tank's junction). The others go with the named end of the same
// grade at every solution, the nearest when several hold it.

bool same_grades(const DataSetResults& r, size_t a, size_t b) {
    for (const Solution& s : r.solutions) {
        float x = s.fixed_grade[a], y = s.fixed_grade[b];
        if (std::isnan(x) != std::isnan(y) || std::fabs(x - y) > 0.0005f) return false;
    }
    return true;
}

double distance(const std::optional<Point>& a, const std::optional<Point>& b) {
    if (!a || !b) return 0;
    return std::hypot(a->first - b->first, a->second - b->second);
}

void merge_fixed_ends(const Network& n, const DataSetResults* results, const MapFileFit& fit,
                      const std::vector<std::optional<Point>>& places, NetworkMap& map) {
    bool have_grades = results && !results->solutions.empty();
    for (size_t k = 0; k < n.nf; ++k) {
        if (fit.named(k) || map.fixed_kind[k] == FixedKind::Prv) continue;
        int beside = n.junction_beside(int(k));
        size_t pipe = size_t(n.g.fixed_grade_pipes[k]);
        if (beside >= 0 && map.junction_is_tank[size_t(beside)] && !fit.has_link_row(pipe)) {
            map.fixed_symbol[k] = beside;
            map.fixed_kind[k] = FixedKind::Tank;
            map.fixed_id[k] = map.junction_id[size_t(beside)];
            continue;
        }
        if (!have_grades) continue;
        int best = -1;
        double best_distance = 0;
        for (size_t other = 0; other < n.nf; ++other) {
            if (!fit.named(other) || !same_grades(*results, k, other)) continue;
            double dist = beside < 0 ? 0 : distance(places[size_t(beside)], places[n.nj + other]);
            if (best < 0 || dist < best_distance) {
                best = int(other);
                best_distance = dist;
            }
        }
        if (best < 0) continue;
        map.fixed_symbol[k] = int(n.nj) + best;
        map.fixed_kind[k] = map.fixed_kind[size_t(best)];
        map.fixed_id[k] = map.fixed_id[size_t(best)];
    }
}

// ---------------------------------------------------------------------------
// Places the map file leaves out: each next to the neighbours that have a
// place, round by round outwards from them. An element with two or more
// placed neighbours goes between them; one with a single placed neighbour
// goes a usual pipe length (a third of it for a fixed grade end) away from
// that neighbour's other neighbours, fanned out when several share it.

double usual_length(const LayoutGraph& graph, const std::vector<std::optional<Point>>& places) {
    std::vector<double> lengths;
    for (auto [a, b] : graph.edges) {
        double d = distance(places[size_t(a)], places[size_t(b)]);
        if (places[size_t(a)] && places[size_t(b)] && d > 0) lengths.push_back(d);
    }
    if (lengths.empty()) return 1.0;
    std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
    return lengths[lengths.size() / 2];
}

Point place_beside(int node, const std::vector<int>& placed_neighbours, const std::vector<std::vector<int>>& neighbours,
                   const std::vector<std::optional<Point>>& places, double step, std::vector<int>& fanned) {
    if (placed_neighbours.size() >= 2) {
        double x = 0, y = 0;
        for (int m : placed_neighbours) {
            x += places[size_t(m)]->first;
            y += places[size_t(m)]->second;
        }
        return {x / double(placed_neighbours.size()), y / double(placed_neighbours.size())};
    }
    int j = placed_neighbours[0];
    auto [x, y] = *places[size_t(j)];
    double ax = 0, ay = 0;
    for (int m : neighbours[size_t(j)])
        if (m != node && places[size_t(m)]) {
            ax += places[size_t(m)]->first - x;
            ay += places[size_t(m)]->second - y;
        }
    double len = std::hypot(ax, ay);
    // Away from the neighbours; straight up when they balance out.
    double dx = len > 0 ? -ax / len : 0, dy = len > 0 ? -ay / len : 1;
    // Further elements at the same neighbour fan out by 40 degrees each.
    double turn = 0.7 * double(fanned[size_t(j)]++);
    double rx = dx * std::cos(turn) - dy * std::sin(turn), ry = dx * std::sin(turn) + dy * std::cos(turn);
    return {x + rx * step, y + ry * step};
}

// Returns how many places it found.
int place_near_neighbours(LayoutGraph& graph, size_t junction_count) {
    std::vector<std::optional<Point>>& places = graph.fixed;
    std::vector<std::vector<int>> neighbours(size_t(graph.node_count));
    for (auto [a, b] : graph.edges) {
        neighbours[size_t(a)].push_back(b);
        neighbours[size_t(b)].push_back(a);
    }
    double step = usual_length(graph, places);
    std::vector<int> fanned(places.size(), 0);
    int found = 0;
    for (bool more = true; more;) {
        more = false;
        std::vector<std::pair<int, Point>> round;
        for (size_t k = 0; k < places.size(); ++k) {
            if (places[k]) continue;
            std::vector<int> placed;
            for (int m : neighbours[k])
                if (places[size_t(m)]) placed.push_back(m);
            if (placed.empty()) continue;
            double reach = k >= junction_count ? step / 3 : step;
            round.emplace_back(int(k), place_beside(int(k), placed, neighbours, places, reach, fanned));
        }
        for (auto [k, p] : round) places[size_t(k)] = p;
        found += int(round.size());
        more = !round.empty();
    }
    return found;
}

}  // namespace

bool make_network_map(const DataSetGeometry& g, const DataSetResults* results, const CoordsFile* coords,
                      NetworkMap& map, std::string* error) {
    Network n(g);
    map = NetworkMap{};
    map.junction_id.resize(n.nj);
    map.junction_is_tank.assign(n.nj, false);
    map.junction_added.assign(n.nj, false);
    map.pipe_id.resize(n.np);
    map.pipe_is_valve.assign(n.np, false);
    map.pipe_added.assign(n.np, false);
    map.pipe_reversed.assign(n.np, false);
    map.fixed_kind.assign(n.nf, FixedKind::Unknown);
    map.fixed_id.resize(n.nf);
    map.fixed_symbol.resize(n.nf);
    for (size_t k = 0; k < n.nf; ++k) map.fixed_symbol[k] = int(n.nj + k);

    LayoutGraph graph = network_graph(n);
    if (coords) {
        MapFileFit fit(n, *coords, map, graph);
        if (!fit.apply(error)) return false;
        merge_fixed_ends(n, results, fit, graph.fixed, map);
    }
    // A fixed grade end drawn with another's symbol is drawn at its place:
    // the pipe from it is drawn to that symbol. It is no node of its own for
    // the placing below.
    std::vector<bool> merged(n.nf, false);
    for (size_t k = 0; k < n.nf; ++k) merged[k] = map.fixed_symbol[k] != int(n.nj + k);
    for (auto& [a, b] : graph.edges) {
        if (a >= int(n.nj) && merged[size_t(a) - n.nj]) a = map.fixed_symbol[size_t(a) - n.nj];
        if (b >= int(n.nj) && merged[size_t(b) - n.nj]) b = map.fixed_symbol[size_t(b) - n.nj];
    }
    std::erase_if(graph.edges, [](const std::pair<int, int>& e) { return e.first == e.second; });

    bool any_placed = std::any_of(graph.fixed.begin(), graph.fixed.end(), [](const auto& p) { return p.has_value(); });
    int missing = 0;
    for (size_t k = 0; k < graph.fixed.size(); ++k)
        if (!graph.fixed[k] && !(k >= n.nj && merged[k - n.nj])) ++missing;
    std::vector<Point> places;
    if (!any_placed) {
        graph.fixed.clear();
        if (!lay_out_graph(graph, places, error)) return false;
        map.laid_out = true;
    } else {
        map.placed = missing;
        place_near_neighbours(graph, n.nj);
        bool all_placed = true;
        for (size_t k = 0; k < graph.fixed.size(); ++k)
            all_placed = all_placed && (graph.fixed[k].has_value() || (k >= n.nj && merged[k - n.nj]));
        if (all_placed) {
            places.resize(graph.fixed.size());
            for (size_t k = 0; k < places.size(); ++k)
                if (graph.fixed[k]) places[k] = *graph.fixed[k];
        } else if (!lay_out_graph(graph, places, error)) {
            // Parts of the network that touch no placed element.
            return false;
        }
    }
    for (size_t k = 0; k < n.nf; ++k)
        if (merged[k]) places[n.nj + k] = places[size_t(map.fixed_symbol[k])];
    map.junction_xy.assign(places.begin(), places.begin() + long(n.nj));
    map.fixed_xy.assign(places.begin() + long(n.nj), places.end());
    return true;
}

}  // namespace hydran::view
