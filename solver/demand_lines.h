// The law of the demand lines of pressure-driven demands
// (network/demand_lines.h). Junction j that withdraws D > 0 draws, at
// pressure head p above the minimum m and with r the required pressure
// head, the flow
//     q = D ((p - m) / (r - m))^e     for m < p < r,
// D from r on and nothing below m. Its line turns that round into the head
// the flow loses on its way to the fixed grade node at elevation + m:
//     h(q) = (r - m) (q / D)^(1/e)    for 0 <= q <= D.
// A junction served in full takes no part in the law: its line closes and
// its row holds the full demand, as any junction's row holds its demand,
// until the head across the closed line (its pressure head above m) falls
// below r - m, when the line opens again; so a demand in full is the
// demand exactly. Below zero flow the law goes on as a steep straight
// line, so that a junction below the minimum draws a tiny backward flow
// and its line stays open: closed, it could leave a junction fed by
// nothing but its own line cut off.
#pragma once

#include "network/model.h"
#include "solver/hydraulics.h"

namespace hydran {

// Head lost along demand line p at signed flow q, and its slope.
float demand_line_loss(const Model& m, int p, float q);
float demand_line_slope(const Model& m, int p, float q);

// The new flow x of open demand line p after a solve from flow q. A step
// from the steep line below zero flow is exact while it stays there, but
// one that leaves it lands just above zero whatever the pressure, having
// moved the flow by little, so that the trial would pass for converged: the
// flow is then the law's at the head the steep line gave it.
float seated_flow(const Model& m, int p, float q, float x);

// Newton tangent of demand line p at its current flow.
LinearTerm linearise_demand_line(const Model& m, int p);

// The line of every junction that withdraws water opens (starting at
// its full demand), unless it is closed as served in full, which the
// trials decide on; every other closes, its demand then entering the
// junction's row as it stands. A change of state sets topology_changed.
// Called before the trials of every solution, as demands change between
// them.
void open_demand_lines_for_demands(Model& m);

// After a solve: demand line p with its new flow, or for a closed line
// the head across it, `x`. An open line that would carry more than the
// full demand closes as served in full; a line closed so opens again when
// its junction's pressure head falls below the required one. Returns true
// when the line switched (topology_changed is set). A line that has
// switched `flips` times in the solution keeps its state: its law then
// goes on beyond the full demand along its tangent there.
bool decide_demand_line(Model& m, int p, float x, int32_t& flips);

}  // namespace hydran
