#include "solver/solver.h"

#include "solver/assembly.h"

namespace hydran {

std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work() {
    return {new SolverWork, [](SolverWork* w) { delete w; }};
}

SolverTally solver_tally(const SolverWork& w) {
    return SolverTally{w.systems_solved, w.analyses, w.refactorisations};
}

}  // namespace hydran
