// The GEOMETRY file for the display program, written while the input is
// read (only when the LINEPLOT answer is Y).
#pragma once

#include <cstddef>

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

// The records of GEOMETRY, which the display program reads back by the
// same layouts: the pipe count of a data set, a pipe (number, the two
// nodes as read, pump field, diameter, roughness), a junction (number,
// elevation) and the end mark -1.00.
inline constexpr const char* GEOMETRY_COUNT_LAYOUT = "(16I5)";
inline constexpr const char* GEOMETRY_PIPE_LAYOUT = "(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)";
// A pipe numbered past the four columns of that number field (a data set
// of more than 9,999 pipes, or pipe numbers read from the records) has
// its number in the first six columns instead, the rest of the record in
// its columns: a number of four columns would read the same either way,
// and the first two columns, blank in every other pipe record, tell a
// reader which layout the record has.
inline constexpr const char* GEOMETRY_PIPE_LAYOUT_WIDE = "(I6,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)";
inline constexpr int GEOMETRY_PIPE_NUMBER_MAX = 9999;
inline constexpr const char* geometry_pipe_layout(int number) {
    return number > GEOMETRY_PIPE_NUMBER_MAX ? GEOMETRY_PIPE_LAYOUT_WIDE : GEOMETRY_PIPE_LAYOUT;
}
// The layout a pipe record of GEOMETRY was written with.
inline constexpr const char* geometry_pipe_layout_of(const char* record, std::size_t length) {
    const bool lead_blank = length < 2 || (record[0] == ' ' && record[1] == ' ');
    return lead_blank ? GEOMETRY_PIPE_LAYOUT : GEOMETRY_PIPE_LAYOUT_WIDE;
}
inline constexpr const char* GEOMETRY_JUNCTION_LAYOUT = "(I5,F10.3,3I5)";
inline constexpr const char* GEOMETRY_END_LAYOUT = "(8F10.2)";

void write_geometry_count(Model& m, FileUnits& io);
void write_geometry_pipe(Model& m, FileUnits& io, int number, int node1, int node2,
                         float pump_field, float diameter_in, float roughness);
void write_geometry_junction(Model& m, FileUnits& io, int number, float elevation);
void write_geometry_end(Model& m, FileUnits& io);

}  // namespace hydran
