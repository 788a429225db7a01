// The map file that hydran-convert writes beside a converted data set
// (its format: inp/map_file.h), read into tables by kind. It gives the
// places the modeller drew, the original ids, and which fixed grade nodes
// are tanks and which lines are valves: none of that is in the LINEPLOT
// files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hydran::view {

struct MapPoint {
    std::string id;
    std::optional<std::pair<double, double>> xy;
    bool reversed = false;  // the HYDRAN pipe runs opposite to the INP link
    long line = 0;          // line of the map file, for messages
};

struct CoordsFile {
    std::string file_name;
    std::map<int, MapPoint> junctions;     // by node number
    std::map<int, MapPoint> reservoirs;    // by number (as the map file numbers them)
    std::map<int, MapPoint> tanks;         // by number (as the map file numbers them)
    std::map<int, MapPoint> pipes;         // plain pipes, by pipe number
    std::map<int, MapPoint> pumps;         // by pipe number
    std::map<int, MapPoint> valves;        // by pipe number
};

// Parses the CSV text as the map file's reader does (inp/map_file.h); a
// number named twice under one kind, or a pipe number as both pump and
// valve, is refused too. On a fault returns false with a message naming
// the line.
bool parse_coords(std::string_view text, const std::string& file_name, CoordsFile& coords,
                  std::string* error);
bool read_coords_file(const std::string& path, CoordsFile& coords, std::string* error);

}  // namespace hydran::view
