// Check valves (and curve pump lines) in the trials: the opening and
// closing rule applied to each trial's flows, and the closings held back
// because, made together, they would cut junctions off.
#pragma once

#include "records/file_units.h"
#include "solver/assembly.h"

namespace hydran {

// Under the INP format's laws: the head across a closed check valve in its
// direction beyond which it opens, the peer's head tolerance.
float inp_check_valve_head(const Model& m);

// Opens or closes line p as a check valve switches: the switch is noted
// for settle_valve_decisions (nothing when the line is so already).
void switch_line(Model& m, SolverWork& w, int p, bool open);

// Starts the valve decisions of a solution: no valve has switched yet.
void begin_solution_valves(const Model& m, SolverWork& w);

// Starts the valve decisions of a trial.
void begin_valve_decisions(SolverWork& w);

// The rule for the check valve in pipe p, from the solved value x of its
// variable and its new flow y (the equivalent flow of a closed line): it
// opens when it would pass flow forward, a closed pump line when its
// shutoff head beats the head the network holds against it. The new state
// is set at once; the switch is noted for settle_valve_decisions.
// While the valves are held (a valve has switched back and forth in this
// solution: the switches of one trial undo those of the last, and the
// trials go round without end, as around pumps in series with check-valve
// bypasses), a switch is only noted as wanted.
void decide_check_valve(Model& m, SolverWork& w, int p, float x, float y);

// Held valves: when the trial's flows have converged with the valves as
// they are (or a few trials have passed without), the switches that trial
// wants are made, all together, and the trials go on with the new states.
bool held_decision_due(const SolverWork& w, bool converged);
void make_wanted_switches(Model& m, SolverWork& w);

// After the trial's valve and tank decisions. The flows of a trial are an
// intermediate iterate: valves that close together on it can cut a part
// of the network off from every fixed grade node although the solution
// feeds it. Such closings are held back: of the valves that lead into the
// cut-off part, one after another stays open (the one whose flow ran
// backwards least) until every junction is fed again, and the next trial
// decides on them again. Then the
// console lines of the switches that stand are written, and any switch
// sets topology_changed.
void settle_valve_decisions(Model& m, FileUnits& io, SolverWork& w);

// At the end of the trials valves still held open carry flow backwards:
// the separation is real. They are closed, with their console lines, and
// true is returned so that the trials can end on the disconnection.
bool close_valves_held_open(Model& m, FileUnits& io, SolverWork& w);

}  // namespace hydran
