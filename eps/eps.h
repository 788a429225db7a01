// Simulations and periods, change records between simulations, and the
// variable-level tanks of an extended period simulation.
#pragma once

#include "network/model.h"
#include "records/file_units.h"
#include "solver/solver.h"

namespace hydran {

// The analysis phase of one data set. Returns when the next data set
// follows; the completion and error exits unwind (RunEnd).
void run_simulations(Model& m, FileUnits& io, SolverWork& w);

// The first solution of the analysis alone, with its report, as
// run_simulations makes it: for repeated solutions of one network state
// in memory. The caller sets topology_changed (1: the solver analyses the
// equations afresh; 0: it keeps the ordering of its last solution, which
// must have been made for the same open lines). The model stays as the
// solution left it: the demands of the windows at time 0 stay added.
void solve_first_solution(Model& m, FileUnits& io, SolverWork& w);
// The same solution without its report, for a caller that takes it from
// the tables: the flows, the head drops and the grades the report would
// leave there. A data set with pressure switches, which act on the
// report's pressures, or that watches its solutions, takes the report.
void solve_first_solution_for_tables(Model& m, FileUnits& io, SolverWork& w);

void apply_change_set(Model& m, FileUnits& io);

// Tanks: the status report with the level update after each solution.
// (The initial tank state is set by the tank records, network/input.h; the
// rule for full and empty tanks inside the trials is solver/tank_rule.h.)
// Returns true when switch timing ended the step at a switching moment.
bool report_tanks_and_step(Model& m, FileUnits& io);

// The layout of a tank's line in that report: a FULL or EMPTY mark, a
// record of its own, overprints the line written before it.
extern const char* const TANK_LINE_LAYOUT;
// True when tank k is given by its volume curve, not a cylinder.
bool has_volume_curve(const Model& m, int k);

}  // namespace hydran
