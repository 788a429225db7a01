// Placeholder until the topology phase is built.
#include "topology/topology.h"

namespace hydran {
bool check_structure(Model&, Units&) { return true; }
void check_open_paths(Model&, Units&) {}
void build_equation_structure(Model&, Units&) {}
void finish_topology(Model&, Units&, bool) {}
void read_equation_file(Model&, Units&) {}
void write_equation_file(Model&, Units&) {}
}  // namespace hydran
