// The converter's map file read back, element by element into the tables
// of its kind.
#include "view/coords_file.h"


#include "inp/map_file.h"
#include "view/file_text.h"

namespace hydran::view {

namespace {

std::map<int, MapPoint>& table_of(CoordsFile& c, const std::string& kind) {
    if (kind == "junction") return c.junctions;
    if (kind == "reservoir") return c.reservoirs;
    if (kind == "tank") return c.tanks;
    if (kind == "pipe") return c.pipes;
    if (kind == "pump") return c.pumps;
    return c.valves;
}

// A pipe number may carry a pipe and one pump or valve (a pump or valve
// joined with its pipe), never a pump and a valve.
bool pump_and_valve(const CoordsFile& c, int number, long* other_line) {
    const std::map<int, MapPoint>& other = c.pumps.count(number) ? c.pumps : c.valves;
    auto it = other.find(number);
    if (it == other.end() || !c.pumps.count(number) || !c.valves.count(number)) return false;
    *other_line = it->second.line;
    return true;
}

}  // namespace

bool parse_coords(std::string_view text, const std::string& file, CoordsFile& coords,
                  std::string* error) {
    coords.file_name = file;
    auto take = [&coords](inp::MapRow&& row) -> std::string {
        const std::string number = std::to_string(row.number);
        MapPoint p{std::move(row.id), row.place, row.reversed, row.line};
        auto [at, added] = table_of(coords, row.kind).emplace(row.number, std::move(p));
        if (!added) return row.kind + " " + number + " is named twice (also on line " + std::to_string(at->second.line) + ")";
        long other = 0;
        if (pump_and_valve(coords, row.number, &other))
            return "pipe " + number + " is named as a pump and as a valve (also on line " + std::to_string(other) + ")";
        return {};
    };
    return inp::parse_map_file(text, file, take, error);
}

bool read_coords_file(const std::string& path, CoordsFile& coords, std::string* error) {
    std::string text, why;
    if (!read_file_text(path, text, why)) {
        *error = path + ": cannot be read (" + why + ")";
        return false;
    }
    return parse_coords(text, path, coords, error);
}

}  // namespace hydran::view
