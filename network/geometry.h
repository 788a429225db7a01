// The GEOMETRY file for the display program, written while the input is
// read (only when the LINEPLOT answer is Y).
#pragma once

#include "network/model.h"
#include "records/units.h"

namespace hydran {

void write_geometry_count(Model& m, Units& io);
void write_geometry_pipe(Model& m, Units& io, int number, int node1, int node2,
                         float pump_field, float diameter_in, float roughness);
void write_geometry_junction(Model& m, Units& io, int number, float elevation);
void write_geometry_end(Model& m, Units& io);

}  // namespace hydran
