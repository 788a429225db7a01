// A build without SuiteSparse's KLU: every system goes to the program's
// own sparse solver, which solves large networks too, only more slowly.
#include "solver/klu_solve.h"

namespace hydran {

struct KluSolver::Factors {};

KluSolver::KluSolver() = default;
KluSolver::~KluSolver() = default;

bool KluSolver::available() { return false; }

SparseStatus KluSolver::analyse(const SparseRows&) { return SparseStatus::NoFactor; }

SparseStatus KluSolver::factorise(const SparseRows&) { return SparseStatus::NoFactor; }

SparseStatus KluSolver::refactorise(const SparseRows&) { return SparseStatus::NoFactor; }

SparseStatus KluSolver::solve(std::span<double>) { return SparseStatus::NoFactor; }

bool KluSolver::holds_pattern(const SparseRows&) const { return false; }

int KluSolver::factor_entries() const { return 0; }

}  // namespace hydran
