// Placeholder until the simulations and tanks are built.
#include "eps/eps.h"

namespace hydran {
void run_simulations(Model&, Units&, SolverWork&) {}
void apply_change_set(Model&, Units&) {}
void apply_tank_limits_in_trial(Model&) {}
void report_tanks_and_step(Model&, Units&) {}
}  // namespace hydran
