// Placeholder until the hydraulic solution is built.
#include "solver/solver.h"

namespace hydran {
struct SolverWork {};
std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work() {
    return {new SolverWork, [](SolverWork* w) { delete w; }};
}
void update_pseudo_loop_constants(Model&, SolverWork&) {}
void run_trials(Model&, Units&, SolverWork&) {}
}  // namespace hydran
