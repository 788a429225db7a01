// The map file that hydran-convert writes beside a converted data set:
// CSV with the header `kind,number,id,x,y`, one line per element. It gives
// the places the modeller drew, the original ids, and which fixed grade
// nodes are tanks and which lines are valves: none of that is in the
// LINEPLOT files.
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
};

struct CoordsFile {
    std::map<int, MapPoint> junctions;     // by node number
    std::map<int, MapPoint> reservoirs;    // by number (the pipe that joins it)
    std::map<int, MapPoint> tanks;         // by number (the pipe that joins it)
    std::map<int, MapPoint> pipes;         // plain pipes, by pipe number
    std::map<int, MapPoint> pumps;         // by pipe number
    std::map<int, MapPoint> valves;        // by pipe number
};

// Parses the CSV text. Blank lines and lines starting with '#' are
// comments; the header line is required before the first element line.
// On a fault returns false with a message naming the line.
bool parse_coords(std::string_view text, const std::string& file_name, CoordsFile& coords,
                  std::string* error);
bool read_coords_file(const std::string& path, CoordsFile& coords, std::string* error);

}  // namespace hydran::view
