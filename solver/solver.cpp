/*
 * Sizes the working arrays that the trials share and keeps the sparse solver beside them.
 * prepare_solver_work takes the row and entry counts from the model and hands them to
 * size_solver_work, which grows the arrays and settles the solver, so it has to run before a trial
 * is assembled. Arrays grow but never shrink, and a later solution of the same or a smaller size
 * reuses them.
 */
#include "solver/solver.h"

#include <algorithm>
#include <new>

#include "network/format_limits.h"
#include "solver/assembly.h"
#include "solver/linear_solve.h"

namespace hydran {

namespace {

// The largest network the run's block is laid out for, its equations and
// matrix entries: a run of today's common sizes takes all its work from
// the block.
constexpr int BLOCK_EQUATIONS = CLASSIC_PIPE_CAPACITY;
constexpr int BLOCK_ENTRIES = CLASSIC_EQUATION_ENTRIES;

template <typename V>
void at_least(V& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

}  // namespace

std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work(ZeroedMemory* memory) {
    return make_in<SolverWork>(memory, memory);
}

std::size_t solver_work_bytes() {
    // Each array rounded up for its alignment.
    constexpr std::size_t slack = 64;
    constexpr std::size_t rows = BLOCK_EQUATIONS + 2;
    // A vector added to size_solver_work needs its bytes counted here too.
    constexpr std::size_t vectors = rows * (10 * sizeof(float) + 3 * sizeof(double)) +
                                    (BLOCK_ENTRIES + 1) * (sizeof(float) + sizeof(int32_t));
    return sizeof(SolverWork) + vectors + 16 * slack + sparse_solver_block_bytes();
}

void size_solver_work(SolverWork& w, int equations, int entries) {
    equations = std::max(equations, 0);
    entries = std::max(entries, 0);
    try {
        if (equations > w.equations) {
            // Rows count from 1 and row n ends where row n+1 starts: 3 equations use indexes 0 to
            // 4, five elements.
            const std::size_t rows = std::size_t(equations) + 2;
            for (auto* v : {&w.row_start, &w.valve_switch, &w.held_open, &w.valve_flips, &w.valve_wanted})
                at_least(*v, rows);
            for (auto* v : {&w.equation_constant, &w.rhs_accumulator, &w.solve_vector, &w.rhs_copy})
                at_least(*v, rows);
            for (auto* v : {&w.solution, &w.residual, &w.solution_before}) at_least(*v, rows);
            at_least(w.term_assembly, rows);
            at_least(w.pipe_term, rows);
            // Set only after every array has grown, so a failed allocation leaves the old size and
            // the next call tries again.
            w.equations = equations;
        }
        // Outside the growth test, because a smaller system can also call for the other kind of
        // solver.
        hold_sparse_solver_for(w.solver, equations, w.memory);
        w.solver->reserve(equations, entries);
        if (entries > w.entries) {
            at_least(w.column, std::size_t(entries) + 1);
            at_least(w.value, std::size_t(entries) + 1);
            w.entries = entries;
        }
    } catch (const std::bad_alloc&) {
        // A rough figure of 64 bytes per row and entry, not the size of the failed request.
        throw MemoryShortage{(std::size_t(equations) + std::size_t(entries)) * 64, "SOLVER WORK"};
    }
}

void prepare_solver_work(const Model& m, SolverWork& w) {
    const int np = std::max(m.pipe_count, 0);
    const auto& first = m.JunctionTable.first_link;
    // Entries count from 1, so a next start of 13 means 12 entries.
    const int rows_end = np + 1 <= first.capacity() ? first[np + 1] - 1 : 0;
    size_solver_work(w, np, std::max(rows_end, m.incidence_count));
}

SolverTally solver_tally(const SolverWork& w) {
    SolverTally tally{w.systems_solved, 0, 0, 0, 0, w.refactor_fallbacks};
    if (w.solver) {
        const SparseTally& own = w.solver->tally();
        tally.analyses = own.analyses;
        tally.refactorisations = own.refactorisations;
        tally.wide_refactorisations = own.wide_refactorisations;
        tally.factor_entries = w.solver->factor_entries();
    }
    return tally;
}

}  // namespace hydran
