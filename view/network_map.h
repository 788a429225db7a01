// Where each element of a data set is drawn and what it is, from GEOMETRY
// and, when there is one, the converter's map file.
#pragma once

#include <string>
#include <vector>

#include "view/coords_file.h"
#include "view/graph_layout.h"
#include "view/lineplot_files.h"

namespace hydran::view {

// What a fixed grade end is. GEOMETRY does not tell a reservoir from a
// tank or a PRV line (all are pipes with a zero node); the map file does,
// and without it the page calls a fixed grade that changes a tank.
enum class FixedKind { Unknown, Reservoir, Tank, Prv };

struct NetworkMap {
    std::vector<Point> junction_xy;  // per junction, ascending number
    std::vector<Point> fixed_xy;     // per pipe with a fixed grade end
    std::vector<FixedKind> fixed_kind;
    std::vector<bool> pipe_is_valve;           // per pipe, from the map file
    std::vector<std::string> junction_id;      // original ids, may be empty
    std::vector<std::string> pipe_id;
    bool laid_out = false;  // some places came from the graph layout
};

bool make_network_map(const DataSetGeometry& g, const CoordsFile* coords, NetworkMap& map,
                      std::string* error);

}  // namespace hydran::view
