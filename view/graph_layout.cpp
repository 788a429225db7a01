// The Graphviz side of the map layout.
#include "view/graph_layout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/types.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace hydran::view {

namespace {

// Graphviz's length unit: an edge of len 1 is 72 points long.
constexpr double POINTS_PER_PIPE = 72.0;

struct GraphvizContext {
    GVC_t* gvc = gvContext();
    ~GraphvizContext() { gvFreeContext(gvc); }
};

struct GraphvizGraph {
    Agraph_t* g;
    GVC_t* gvc;
    bool laid_out = false;
    GraphvizGraph(GVC_t* c) : g(agopen(const_cast<char*>("network"), Agundirected, nullptr)), gvc(c) {}
    ~GraphvizGraph() {
        if (laid_out) gvFreeLayout(gvc, g);
        agclose(g);
    }
};

void set_graph_attribute(Agraph_t* g, const char* name, const char* value) {
    agattr(g, AGRAPH, const_cast<char*>(name), const_cast<char*>(value));
}

// The fixed places in pipe lengths: the median distance between two fixed
// ends of one edge becomes one pipe.
double fixed_scale(const LayoutGraph& graph) {
    std::vector<double> lengths;
    for (auto [a, b] : graph.edges) {
        if (graph.fixed.empty() || !graph.fixed[a] || !graph.fixed[b]) continue;
        double dx = graph.fixed[a]->first - graph.fixed[b]->first;
        double dy = graph.fixed[a]->second - graph.fixed[b]->second;
        double d = std::hypot(dx, dy);
        if (d > 0) lengths.push_back(d);
    }
    if (lengths.empty()) return 1.0;
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return 1.0 / lengths[lengths.size() / 2];
}

}  // namespace

bool lay_out_graph(const LayoutGraph& graph, std::vector<Point>& places, std::string* error) {
    places.assign(size_t(graph.node_count), Point{0, 0});
    if (graph.node_count == 0) return true;
    if (graph.node_count == 1) return true;
    GraphvizContext context;
    GraphvizGraph gg(context.gvc);
    Agraph_t* g = gg.g;
    // Stress majorisation with a bounded number of rounds draws pipes of
    // about equal length, but it weighs every pair of nodes: time and
    // memory grow with the square of the nodes. A large network goes to the
    // multilevel force layout (sfdp) instead, which grows about linearly.
    // Places that must stay put need neato, whatever the size. Both start
    // from a fixed seed so that the same files give the same map.
    const char* engine = layout_engine(graph);
    if (std::string_view(engine) == "neato") {
        set_graph_attribute(g, "mode", "major");
        set_graph_attribute(g, "maxiter", "200");
    } else {
        // Twice the usual repulsion spreads a meshed network out: on a grid
        // of 1600 junctions no pipe then passes over a junction (about 3 in
        // 100 did with the default).
        set_graph_attribute(g, "repulsiveforce", "2");
    }
    set_graph_attribute(g, "start", "1");
    set_graph_attribute(g, "overlap", "true");
    set_graph_attribute(g, "splines", "false");
    set_graph_attribute(g, "pack", "true");
    agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("point"));
    agattr(g, AGNODE, const_cast<char*>("width"), const_cast<char*>("0.05"));
    // No labels: nothing to measure, so no text layout (and no fonts) is
    // loaded for a layout of points.
    agattr(g, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    Agsym_t* pos = agattr(g, AGNODE, const_cast<char*>("pos"), const_cast<char*>(""));
    Agsym_t* pin = agattr(g, AGNODE, const_cast<char*>("pin"), const_cast<char*>("false"));
    double scale = fixed_scale(graph);
    std::vector<Agnode_t*> nodes(size_t(graph.node_count));
    for (int i = 0; i < graph.node_count; ++i) {
        nodes[size_t(i)] = agnode(g, const_cast<char*>(std::to_string(i).c_str()), 1);
        if (!graph.fixed.empty() && graph.fixed[size_t(i)]) {
            char text[96];
            std::snprintf(text, sizeof text, "%.4f,%.4f!", graph.fixed[size_t(i)]->first * scale * POINTS_PER_PIPE,
                          graph.fixed[size_t(i)]->second * scale * POINTS_PER_PIPE);
            agxset(nodes[size_t(i)], pos, text);
            agxset(nodes[size_t(i)], pin, const_cast<char*>("true"));
        }
    }
    for (auto [a, b] : graph.edges) {
        if (a == b || a < 0 || b < 0 || a >= graph.node_count || b >= graph.node_count) continue;
        agedge(g, nodes[size_t(a)], nodes[size_t(b)], nullptr, 1);
    }
    agseterr(AGERR);  // no warnings about the rounds on the console
    if (gvLayout(context.gvc, g, engine) != 0) {
        *error = "the graph layout failed";
        return false;
    }
    gg.laid_out = true;
    for (int i = 0; i < graph.node_count; ++i) {
        pointf c = ND_coord(nodes[size_t(i)]);
        places[size_t(i)] = {c.x / POINTS_PER_PIPE, c.y / POINTS_PER_PIPE};
    }
    return true;
}

}  // namespace hydran::view
