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
    std::vector<std::string> fixed_id;  // the reservoir's or tank's id
    // The node (junction index, or junction count + fixed end index) whose
    // symbol shows a fixed grade end: the end itself, or, when several
    // pipes join one reservoir or tank, the end or tank junction that
    // stands for it, so that each is drawn once.
    std::vector<int> fixed_symbol;
    std::vector<bool> junction_is_tank;     // a tank's own junction
    std::vector<bool> junction_added;       // not in the map file: made by the converter
    std::vector<bool> pipe_is_valve;        // per pipe, from the map file
    std::vector<bool> pipe_added;           // not in the map file: made by the converter
    std::vector<bool> pipe_reversed;        // runs opposite to its INP link
    std::vector<std::string> junction_id;   // original ids, may be empty
    std::vector<std::string> pipe_id;
    bool laid_out = false;  // no place came from a map file: all laid out
    int placed = 0;         // places a map file left out, found here
};

// `results` (may be null) tells which fixed grade ends hold one
// reservoir's or tank's grade throughout. False with a message naming the
// map file's line when the map file does not fit the network.
bool make_network_map(const DataSetGeometry& g, const DataSetResults* results,
                      const CoordsFile* coords, NetworkMap& map, std::string* error);

}  // namespace hydran::view
