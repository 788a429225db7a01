#include "solver/solver.h"

#include <algorithm>
#include <climits>
#include <new>

#include "solver/assembly.h"
#include "solver/linear_solve.h"

namespace hydran {

namespace {

// Equations of the largest network the run's block is laid out for: a run
// of today's common sizes takes all its work from the block.
constexpr int BLOCK_EQUATIONS = 1000;
constexpr int BLOCK_ENTRIES = 7500;
constexpr int FACTOR_ENTRIES_PER_EQUATION = 40;

template <typename V>
void at_least(V& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

// The largest store whose links (entry positions and end marks past it)
// still fit the solver's integers.
int largest_factor_space(int equations) { return INT_MAX / 2 - equations - 2; }

}  // namespace

std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work(ZeroedMemory* memory) {
    return make_in<SolverWork>(memory, memory);
}

std::size_t solver_work_bytes() {
    // Each array rounded up for its alignment; the line table has one
    // column more than its systems.
    constexpr std::size_t slack = 64;
    constexpr std::size_t space = std::size_t(FACTOR_ENTRIES_PER_EQUATION) * BLOCK_EQUATIONS;
    constexpr std::size_t store = (space + 1) * (sizeof(float) + 2 * sizeof(MatxInt)) +
                                  2 * (2 * space + 1) * sizeof(MatxInt);
    constexpr std::size_t lines = (LineTable::COLUMNS * (BLOCK_EQUATIONS + 1) + 1) * sizeof(MatxInt);
    constexpr std::size_t line_summaries =
        (2 * (BLOCK_EQUATIONS + 1) + 1) * (sizeof(float) + 3 * sizeof(MatxInt));
    constexpr std::size_t vectors = (BLOCK_EQUATIONS + 2) * (13 * sizeof(float)) +
                                    (BLOCK_ENTRIES + 1) * (sizeof(float) + sizeof(int32_t));
    return sizeof(SolverWork) + store + lines + line_summaries + vectors + 24 * slack;
}

int first_factor_space(int equations) {
    const long long space = static_cast<long long>(FACTOR_ENTRIES_PER_EQUATION) * std::max(equations, 1);
    return static_cast<int>(std::min<long long>(space, largest_factor_space(equations)));
}

void size_solver_work(SolverWork& w, int equations, int entries) {
    equations = std::max(equations, 0);
    entries = std::max(entries, 0);
    try {
        if (equations > w.equations) {
            const std::size_t rows = std::size_t(equations) + 2;
            for (auto* v : {&w.row_start, &w.valve_switch, &w.held_open, &w.valve_flips, &w.valve_wanted})
                at_least(*v, rows);
            for (auto* v : {&w.equation_constant, &w.rhs_accumulator, &w.solve_vector, &w.rhs_copy,
                            &w.correction, &w.solution_before, &w.solver_scratch})
                at_least(*v, rows);
            at_least(w.term_assembly, rows);
            at_least(w.pipe_term, rows);
            w.equations = equations;
        }
        // The own solver's line table and store, sized for the largest
        // system it factorises (none for the systems KLU takes): room for
        // the matrix itself and then some fill; more when an analysis asks
        // for it.
        if (!solved_by_klu(equations)) {
            if (equations > 0 && equations > w.line_table.max_equations()) w.line_table = LineTable(equations, w.memory);
            const int own = w.line_table.max_equations();
            const long long wanted = std::max<long long>(first_factor_space(own), 2LL * entries);
            const int space = static_cast<int>(std::min<long long>(wanted, largest_factor_space(own)));
            if (w.factor_store.matrix_space < space) {
                w.factor_store = FactorStore(0, w.memory);
                w.factor_store = FactorStore(space, w.memory);
            }
        }
        if (entries > w.entries) {
            at_least(w.column, std::size_t(entries) + 1);
            at_least(w.value, std::size_t(entries) + 1);
            w.entries = entries;
        }
    } catch (const std::bad_alloc&) {
        throw MemoryShortage{(std::size_t(equations) + std::size_t(entries)) * 64, "SOLVER WORK"};
    }
}

void prepare_solver_work(const Model& m, SolverWork& w) {
    const int np = std::max(m.pipe_count, 0);
    const auto& first = m.JunctionTable.first_link;
    const int rows_end = np + 1 <= first.capacity() ? first[np + 1] - 1 : 0;
    size_solver_work(w, np, std::max(rows_end, m.incidence_count));
}

bool grow_factor_store(SolverWork& w) {
    const int largest = largest_factor_space(w.equations);
    const int space = w.factor_store.matrix_space;
    if (space >= largest) return false;
    const int grown = space > largest / 2 ? largest : 2 * space;
    try {
        w.factor_store = FactorStore(0, w.memory);  // the old store goes first
        w.factor_store = FactorStore(grown, w.memory);
    } catch (const std::bad_alloc&) {
        throw MemoryShortage{std::size_t(grown) * (sizeof(float) + 6 * sizeof(MatxInt)),
                             "SPARSE FACTOR STORE"};
    }
    return true;
}

SolverTally solver_tally(const SolverWork& w) {
    return SolverTally{w.systems_solved, w.analyses, w.refactorisations, w.wide_refactorisations,
                       w.factor_entries};
}

}  // namespace hydran
