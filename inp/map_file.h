// The map file: which HYDRAN number each INP element got, and where the
// modeller drew it. CSV with the header "kind,number,id,x,y,reversed"; notes
// follow as comment lines starting with '#'. `reversed` is 1 for an INP
// link whose HYDRAN pipe runs from its second node to its first (a pipe
// merged with a pump or PRV that points towards their shared junction):
// its HYDRAN flow is the INP flow with the sign changed. Files of older
// converters have only the first five columns.
//
// Numbers: a junction by its node number; a pipe, pump or valve by its
// pipe number (a pump or valve joined with a pipe into one HYDRAN pipe
// shares that pipe's number); a reservoir or tank by the number of the
// first pipe that joins it, or, for a tank the converter gave a junction of
// its own, by that junction's number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hydran::inp {

struct MapRow {
    std::string kind;  // junction, reservoir, tank, pipe, pump, valve
    int number = 0;
    std::string id;
    std::string x, y;  // empty when the file gives no coordinates
    bool reversed = false;
    // Read from a map file: x and y as numbers (none when both are empty),
    // and the line, for messages.
    std::optional<std::pair<double, double>> place = std::nullopt;
    long line = 0;
};

// True for the kinds a map row may have.
bool is_map_kind(std::string_view kind);

// The map file's text: its header, the notes as comments, one row a line.
std::string map_file_text(const std::vector<MapRow>& rows, const std::vector<std::string>& notes);
bool write_map_file(const std::string& path, const std::vector<MapRow>& rows,
                    const std::vector<std::string>& notes);

// Reads a map file's text row by row. Blank lines and lines starting with
// '#' are comments; the header line is required before the first row. A
// row of an unknown kind, a number that is not whole, coordinates that are
// not finite numbers of a size a map can have, or a `reversed` other than
// 0 or 1 is refused, and so is a row `take` refuses by returning a reason:
// false with a message naming the file and the line.
using MapRowTaker = std::function<std::string(MapRow&& row)>;
bool parse_map_file(std::string_view text, const std::string& file_name, const MapRowTaker& take,
                    std::string* error);

}  // namespace hydran::inp
