// Pressure-driven demands as lines of the network: each junction draws its
// demand through a line of its own to a fixed grade node at its elevation
// plus the minimum pressure head, whose law (solver/demand_lines.h) gives
// the flow the junction's pressure delivers. The equations of the loop
// method then hold every such demand as one more pseudo-loop, and the
// trials solve it with the flows. The lines stand after the pipes of the
// data set, one for each junction in junction order; the report shows
// their flows as the junctions' demands and lists them nowhere else.
#pragma once

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

// Adds the demand lines of a data set with pressure-driven demands, once,
// before its equation structure is made (nothing for other data sets, for
// one with data errors, or when they are there already).
void add_demand_lines(Model& m, FileUnits& io);

inline bool is_demand_line(const Model& m, int p) {
    return m.demand_line_count > 0 && p >= m.first_demand_line;
}
// The line of junction j, and the junction of line p.
inline int demand_line_of(const Model& m, int j) { return m.first_demand_line + j - 1; }
inline int junction_of_line(const Model& m, int p) { return p - m.first_demand_line + 1; }

// The flow junction j withdraws in full: its demand as the junction rows
// hold it is the net flow into the network there, a withdrawal negative.
inline float withdrawal_of(const Model& m, int j) { return -m.JunctionTable.demand[j]; }

// True when junction j draws its demand through its line: the line is open
// while the junction withdraws water.
inline bool draws_through_line(const Model& m, int j) {
    return m.demand_line_count > 0 && m.PipeTable.closed[demand_line_of(m, j)] == 0;
}

// The demand that junction j's row holds: none where its line draws it.
inline float demand_in_row(const Model& m, int j) {
    return draws_through_line(m, j) ? 0.0f : m.JunctionTable.demand[j];
}

// The demand junction j receives in the solution, with the sign of the
// junction rows: its line's flow withdrawn where the line draws it, else
// its demand as it stands.
inline float delivered_demand(const Model& m, int j) {
    return draws_through_line(m, j) ? -m.PipeTable.flow[demand_line_of(m, j)] : m.JunctionTable.demand[j];
}

}  // namespace hydran
