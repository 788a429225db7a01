#include "solver/solver.h"

#include "solver/assembly.h"

namespace hydran {

std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work(ZeroedMemory* memory) {
    return make_in<SolverWork>(memory, memory);
}

std::size_t solver_work_bytes() {
    // Each array rounded up for its alignment; the line table has one
    // column more than its systems.
    constexpr std::size_t slack = 64;
    constexpr std::size_t store = (MATRIX_SPACE + 1) * (sizeof(float) + 2 * sizeof(MatxInt)) +
                                  2 * (2 * MATRIX_SPACE + 1) * sizeof(MatxInt);
    constexpr std::size_t lines = (LineTable::COLUMNS * (MAXPIPE + 1) + 1) * sizeof(MatxInt);
    constexpr std::size_t line_summaries = (2 * (MAXPIPE + 1) + 1) * (sizeof(float) + 3 * sizeof(MatxInt));
    return sizeof(SolverWork) + store + lines + line_summaries + 11 * slack;
}

SolverTally solver_tally(const SolverWork& w) {
    return SolverTally{w.systems_solved, w.analyses, w.refactorisations, w.wide_refactorisations,
                       w.factor_entries};
}

}  // namespace hydran
