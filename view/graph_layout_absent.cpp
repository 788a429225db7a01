// hydran-view built without Graphviz: there is no automatic layout, so
// every junction needs its place from the map file.
#include "view/graph_layout.h"

namespace hydran::view {

bool lay_out_graph(const LayoutGraph&, std::vector<Point>&, std::string* error) {
    *error =
        "this hydran-view was built without the automatic layout (Graphviz): give the map file "
        "of the network with a place for every junction (--coords MAP.csv)";
    return false;
}

}  // namespace hydran::view
