// Placeholder until the input records are built.
#include "network/input.h"

namespace hydran {
// Gives the data set's reading steps bodies that read no records and leave the model unchanged;
// the pump slot function hands back the type code it receives, so the pipe's type stays.
void read_control_record(Model&, Units&) {}
void read_prv_records(Model&, Units&) {}
void read_pipe_records(Model&, Units&) {}
void read_pump(Model&, Units&, int, float, int) {}
void number_junctions(Model&, Units&) {}
void apply_prv_grades(Model&) {}
void read_junction_records(Model&, Units&) {}
int32_t read_pump_into_slot(Model&, Units&, int, float, int, int32_t t, bool) { return t; }
void read_option_records(Model&, Units&) {}
void set_initial_tank_state(Model&, Units&) {}
void read_simulation_record(Model&, Units&) {}
}  // namespace hydran
