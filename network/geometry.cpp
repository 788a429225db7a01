// The GEOMETRY file for the display program. Each data set writes its pipe
// count, one record per pipe record, one per junction record and an end
// mark, as the input is read; nothing is written without the LINEPLOT
// answer Y.
#include "network/geometry.h"

namespace hydran {

void write_geometry_count(Model& m, FileUnits& io) {
    if (!m.lineplot) return;
    io.write(UNIT_GEOMETRY, GEOMETRY_COUNT_LAYOUT, {m.pipe_count});
}

void write_geometry_pipe(Model& m, FileUnits& io, int number, int node1, int node2,
                         float pump_field, float diameter_in, float roughness) {
    if (!m.lineplot) return;
    io.write(UNIT_GEOMETRY, geometry_pipe_layout(number),
             {number, node1, node2, pump_field, diameter_in, roughness});
}

void write_geometry_junction(Model& m, FileUnits& io, int number, float elevation) {
    if (!m.lineplot) return;
    io.write(UNIT_GEOMETRY, GEOMETRY_JUNCTION_LAYOUT, {number, elevation});
}

void write_geometry_end(Model& m, FileUnits& io) {
    if (!m.lineplot) return;
    io.write(UNIT_GEOMETRY, GEOMETRY_END_LAYOUT, {-1.0f});
}

}  // namespace hydran
