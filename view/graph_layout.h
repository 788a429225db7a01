// Places the nodes of a network that has no coordinates, with Graphviz's
// stress-majorisation layout (neato): pipes come out of about equal length,
// with few of them drawn through junctions they do not end at. Large
// networks go to Graphviz's multilevel layout (sfdp).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hydran::view {

using Point = std::pair<double, double>;

struct LayoutGraph {
    int node_count = 0;
    std::vector<std::pair<int, int>> edges;  // node indices from 0
    // Nodes with a place of their own keep it; the others are laid out
    // around them. Empty, or one entry per node.
    std::vector<std::optional<Point>> fixed;
};

// One point per node, in units of about one pipe length (y upwards).
// False with a message when the layout library fails. Every automatic
// layout of the program goes through this one function.
bool lay_out_graph(const LayoutGraph& graph, std::vector<Point>& places, std::string* error);

// From this many nodes on, a graph without fixed places is laid out by
// the multilevel layout (Graphviz's sfdp) rather than by stress
// majorisation (neato): a large network in seconds instead of minutes.
constexpr int MULTILEVEL_LAYOUT_NODES = 1500;
// The Graphviz layout engine lay_out_graph uses for `graph`.
inline const char* layout_engine(const LayoutGraph& graph) {
    bool pinned = false;
    for (const auto& f : graph.fixed) pinned = pinned || f.has_value();
    return graph.node_count >= MULTILEVEL_LAYOUT_NODES && !pinned ? "sfdp" : "neato";
}

}  // namespace hydran::view
