// The solver calls of one trial: a full analysis after the pattern of the
// equations changed, otherwise a refactorisation on the stored pivots;
// then the solve, refined against the rows. x replaces b in
// SolverWork::solve_vector.
#pragma once

#include "solver/assembly.h"

namespace hydran {

// Returns false when the system cannot be solved.
bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed);

}  // namespace hydran
