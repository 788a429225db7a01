// The threads of a sweep: scenarios taken in turn by a pool of workers,
// each owning a copy of the network, rows kept in the order given.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "sweep/sweep.h"

namespace hydran::sweep {

// Solves scenario i on `copy` (a worker's own network), its steady
// solutions started from `start`, and returns its row. It must leave
// `copy` as it found it; an exception it throws becomes the row's error,
// and the worker then takes a fresh copy.
using ScenarioSolver = std::function<Row(Network& copy, std::size_t i, SteadyStart start)>;

std::vector<Row> run_scenarios(const Network& net, std::size_t count, const Options& options,
                               const ScenarioSolver& solve_one);

}  // namespace hydran::sweep
