// The user's elements of a network and where each stands in the model:
// ids and indices of junctions, pipes, pumps, PRVs and tanks, and the
// fixed grade pipes a reservoir or tank id stands for. Elements an INP
// import adds only to represent the network in card images have no entry.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inp/map_file.h"
#include "network/model.h"

namespace hydran::lib {

// One kind of element: ids in order, each with its row in the model.
struct ElementList {
    std::vector<std::string> ids;
    std::vector<int> rows;  // junction, pipe, PRV or tank index of the model (from 1)
    std::unordered_map<std::string, int> index_of_id;

    void add(std::string id, int row);
    int count() const { return int(ids.size()); }
    // -1 when none
    int find(std::string_view id) const;
};

struct Catalog {
    ElementList junctions, pipes, pumps, prvs, tanks;
    // Pipes whose flow runs against their INP link (by pipe index of the list).
    std::vector<bool> pipe_reversed;
    // The index in `junctions` of each junction row of the model (-1: none).
    std::vector<int> junction_of_row;
    // The PRV of the model on each pipe of the list (0: none).
    std::vector<int> prv_of_pipe;
    // Reservoirs and tanks standing as fixed grades: id -> pipe rows.
    std::unordered_map<std::string, std::vector<int>> grade_nodes;
    // The fixed grades that are neither a tank nor a PRV's: an INP file's
    // reservoirs (rows: the first pipe that joins each), or a card set's
    // fixed grade pipes; and the pipe rows that hold each one's grade.
    ElementList reservoirs;
    std::vector<std::vector<int>> reservoir_pipes;
};

// The elements of a card set, by their numbers.
Catalog catalog_of_card_set(const Model& m);
// The INP links at each node id (the ids of its pipes, pumps and valves).
using LinksAtNodes = std::unordered_map<std::string, std::vector<std::string>>;

// The elements of an imported INP network, by its map rows; a reservoir
// or a tank at a fixed level stands for the fixed grade pipes of all the
// links that join it.
Catalog catalog_of_import(const Model& m, const std::vector<inp::MapRow>& map, const LinksAtNodes& links);

}  // namespace hydran::lib
