// The solver calls of one trial: a full analysis after the pattern of the
// equations changed, otherwise a refill and refactorisation on the stored
// pivot sequence; then the solve. x replaces b in SolverWork::solve_vector.
#pragma once

#include "solver/assembly.h"

namespace hydran {

// Returns false when the system cannot be solved (factor status -1).
bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed);

}  // namespace hydran
