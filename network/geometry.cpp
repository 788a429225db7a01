// Placeholder until the geometry file is built.
#include "network/geometry.h"

namespace hydran {
void write_geometry_count(Model&, Units&) {}
void write_geometry_pipe(Model&, Units&, int, int, int, float, float, float) {}
void write_geometry_junction(Model&, Units&, int, float) {}
void write_geometry_end(Model&, Units&) {}
}  // namespace hydran
