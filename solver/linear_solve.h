// The solver calls of one trial: a full analysis after the pattern of the
// equations changed, otherwise a refill and refactorisation on the stored
// pivot sequence; then the solve. x replaces b in SolverWork::solve_vector.
#pragma once

#include "solver/assembly.h"

namespace hydran {

// Returns false when the system cannot be solved (factor status -1).
bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed);

// Systems of more equations than this (networks of more pipes than the
// program's classic capacity) are factorised by KLU where the build has it;
// every smaller one by the program's own solver, whose results such
// networks have always had.
constexpr int LARGEST_OWN_SOLVER_SYSTEM = 1000;

// Whether a system of `equations` rows is factorised by KLU.
bool solved_by_klu(int equations);

}  // namespace hydran
