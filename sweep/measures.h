// The numbers a sweep keeps of one steady solution.
#pragma once

#include <vector>

#include "sweep/sweep.h"

namespace hydran::sweep {

// Junctions with an open path to a fixed grade (1) or without one (0),
// counting every line that is not closed as open (check valves and PRVs
// included: they may carry water either way as the grades turn).
std::vector<char> fed_junctions(const Network& net);

// The lowest pressure among the fed junctions and where, and the count of
// fed junctions below `limit`, into `row`; the cut-off count and their
// demand too.
void measure_pressures(const Network& net, const SteadySolution& solution, const std::vector<char>& fed,
                       double limit, Row& row);
// Only the cut-off count and the demand not served (a scenario whose
// solution failed).
void measure_cut_off(const Network& net, const std::vector<char>& fed, Row& row);

}  // namespace hydran::sweep
