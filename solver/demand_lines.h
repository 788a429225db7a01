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

// The part of the law that flow q of demand line p lies on: -1 the steep
// line below zero flow, 0 the power law, 1 the steep line above the full
// demand. A Newton step from a steep part is exact while it stays there,
// but one that leaves it lands just inside the power law whatever the
// pressure, having moved the flow by little: the trial that crosses is no
// test of convergence, as a trial that switches a valve is none.
int demand_line_part(const Model& m, int p, float q);

// Newton tangent of demand line p at its current flow.
LinearTerm linearise_demand_line(const Model& m, int p);

// The line of every junction that withdraws water opens (starting at
// its full demand), every other closes, its demand then entering the
// junction's row as it stands; a change of state sets topology_changed.
// Called before the trials of every solution, as demands change between
// them.
void open_demand_lines_for_demands(Model& m);

}  // namespace hydran
