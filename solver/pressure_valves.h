// PRVs and PSVs with an open line (network/open_lines.h) in the trials:
// each is active, open or closed, as the peer's valve is, and each state
// is a pattern of its two lines that the check-valve switches of the
// trials set (the valve line open: active; the open line open: open;
// neither: closed).
//   A PRV holds the grade downstream of it. Active, it opens fully when
// the grade upstream falls below its setting; open, it becomes active
// again when the grade downstream rises above the setting. A PSV holds the
// grade upstream of it. Active, it opens fully when the grade downstream
// rises above its setting; open, it becomes active again when the grade
// upstream falls below the setting. Either closes when its flow would
// reverse, and a closed one opens to the state its grades call for when
// the grade upstream is above the grade downstream.
#pragma once

#include "solver/assembly.h"

namespace hydran {

// Before the first trial of a solution: valve lines that stood for their
// open lines in the last report are closed valve lines at their settings
// again, and a valve line closed or opened outside the trials (its line no
// longer a check valve) leaves its open line closed.
void begin_solution_pressure_valves(Model& m, SolverWork& w);

// From the trial's solved values, before the flows are updated: the state
// each valve takes next.
void decide_pressure_valves(Model& m, SolverWork& w);

// After the flows are updated: the valves' lines switched to the states
// decided, as check valves switch, the flow handed from the line that
// closes to the line that opens.
void switch_pressure_valves(Model& m, SolverWork& w);

// After the trials: an open valve's line stands for its open line in the
// report, carrying the open line's flow, with the fixed grade that gives
// the junction at its fixed grade end its solved grade across the loss of
// that flow.
void end_solution_pressure_valves(Model& m);

}  // namespace hydran
