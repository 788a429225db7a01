// The numbers a sweep keeps of one steady solution, or of the solutions
// of a run within a time window.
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

// The row of a run over a time window, from its solutions within the
// window: the pressures as measure_pressures takes them, each the worst at
// any of those solutions (lowest_time when the lowest came), the junctions
// below `limit` or cut off at any of them, and `residual_at`'s lowest
// pressure. An error when no solution falls within the window or one of
// them did not reach the accuracy limit.
void measure_window(const Network& net, const Results& results, const Window& window, double limit,
                    int residual_at, Row& row);

}  // namespace hydran::sweep
