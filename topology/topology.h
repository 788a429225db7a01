// Connectivity checks, the loop search that completes the equation
// structure, and the EQUS file that stores it.
#pragma once

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

// How the equation structure of a data set came about; it decides how
// much of the end of the topology phase runs.
enum class TopologyEnd {
    Searched,     // the loop search ran to its end
    ReadFromFile, // the rows were read from EQUS after the option record
    NotAnalysed,  // structural check failed, no fixed grade node, or the
                  // search ran out of junctions: only the termination line
};

// The whole topology phase of a data set, as the run sequence calls it:
// structural check, loop search (unless the rows came from EQUS), EQUS
// writing, summary line, P=J+L+F-1 check and the termination line.
void run_topology_phase(Model& m, FileUnits& io);

// Structural check: every junction reachable from junction 1. On failure
// prints the messages, sets stop_flag and returns false.
bool check_structure(Model& m, FileUnits& io);
// Open-path check: every junction fed from a fixed grade node through open
// pipes; on failure prints the messages and takes the error exit.
void check_open_paths(Model& m, FileUnits& io);
// The report lines of a separation, listing the junctions of
// topo.disconnected_list (1..disconnected_count).
void report_separation(Model& m, FileUnits& io);
// The same search without a word: marks the fed junctions in
// topo.node_visited and returns how many there are.
int mark_fed_junctions(Model& m);

// Loop search (pseudo-loops and loops) appending rows NJ+1..NP. Returns
// false when no search was possible (no fixed grade node, or the search
// ran out of junctions): the message is printed and stop_flag set.
bool build_equation_structure(Model& m, FileUnits& io);
// End of the topology phase: EQUS writing, summary line, P=J+L+F-1 check
// and the termination line; with NotAnalysed only the termination line.
void finish_topology(Model& m, FileUnits& io, TopologyEnd how);

// EQUS file on unit 10; each use starts at the beginning of the file.
// A missing file or values that do not fit the data set end the run
// through the error exit after a report line. The reading line "YOU HAVE
// SELECTED OPTION *13* TO READ FILE (EQUS)" is the option record's to
// write, before it calls read_equation_file; the writing line is written
// here.
void read_equation_file(Model& m, FileUnits& io);
void write_equation_file(Model& m, FileUnits& io);

}  // namespace hydran
