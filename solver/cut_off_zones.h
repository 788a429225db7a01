// Junctions that closed lines cut off from every fixed grade node, left
// out of a solution when the EPS record lets the run go on past them.
#pragma once

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

struct SolverWork;

// Before a trial on a new pattern of closed lines. Every junction still
// cut off is marked in topo.cut_off and draws no demand, and one closed
// line between junctions leading into each cut-off part is opened for the
// trials as a bridge: the part then hangs from the fed network by that
// one line, carries no flow and gives the equations their rank. The
// bridges of the pattern before are closed first. Does nothing unless
// m.cut_off_goes_on is set.
void bridge_cut_off_parts(Model& m, SolverWork& w);

// Closes the bridges again, with no flow, so that the next solution finds
// its closed lines as the data left them.
void close_bridges(Model& m, SolverWork& w);

// The report of the cut-off junctions of a solution, before its results
// line: the separation's own lines and list, and that the run goes on.
void report_cut_off_junctions(Model& m, FileUnits& io);

// Clears the marks at the start of a solution.
void clear_cut_off_marks(Model& m);

}  // namespace hydran
