// The law of the demand lines of pressure-driven demands
// (network/demand_lines.h). Junction j that withdraws D > 0 draws, at
// pressure head p above the minimum m and with r the required pressure
// head, the flow
//     q = D ((p - m) / (r - m))^e     for m < p < r,
// D from r on and nothing below m. Its line turns that round into the head
// the flow loses on its way to the fixed grade node at elevation + m:
//     h(q) = (r - m) (q / D)^(1/e)    for 0 <= q <= D,
// carried on beyond both ends by steep straight lines, so that the law is
// one smooth-enough function of the flow that Newton's method can follow
// through every state of the junction: below the minimum a line draws a
// tiny backward flow, above the required pressure a tiny excess.
#pragma once

#include "network/model.h"
#include "solver/hydraulics.h"

namespace hydran {

// Head lost along demand line p at signed flow q, and its slope.
float demand_line_loss(const Model& m, int p, float q);
float demand_line_slope(const Model& m, int p, float q);

// Newton tangent of demand line p at its current flow.
LinearTerm linearise_demand_line(const Model& m, int p);

// The line of every junction that withdraws water opens (starting at
// its full demand), every other closes, its demand then entering the
// junction's row as it stands; a change of state sets topology_changed.
// Called before the trials of every solution, as demands change between
// them.
void open_demand_lines_for_demands(Model& m);

}  // namespace hydran
