// Connectivity checks, the loop search that completes the equation
// structure, and the EQUS file that stores it.
#pragma once

#include "network/model.h"
#include "records/record.h"

namespace hydran {

// Structural check: every junction reachable from junction 1. On failure
// prints the messages, sets stop_flag and returns false.
bool check_structure(Model& m, Units& io);
// Open-path check: every junction fed from a fixed grade node through open
// pipes; on failure prints the messages and takes the error exit.
void check_open_paths(Model& m, Units& io);

// Loop search (pseudo-loops and loops) appending rows NJ+1..
void build_equation_structure(Model& m, Units& io);
// End of the topology phase: summary line, P=J+L+F-1 check, EQUS writing,
// termination line. `searched` is true when the loop search ran.
void finish_topology(Model& m, Units& io, bool searched);

void read_equation_file(Model& m, Units& io);
void write_equation_file(Model& m, Units& io);

}  // namespace hydran
