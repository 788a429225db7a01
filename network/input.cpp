// Placeholder until the input records are built.
#include "network/input.h"

namespace hydran {
void read_control_record(Model&, Units&) {}
void read_prv_records(Model&, Units&) {}
void read_pipe_records(Model&, Units&) {}
void read_pump(Model&, Units&, int, float, int) {}
void number_junctions(Model&, Units&) {}
void apply_prv_grades(Model&) {}
void read_junction_records(Model&, Units&) {}
void read_option_records(Model&, Units&) {}
void read_simulation_record(Model&, Units&) {}
}  // namespace hydran
