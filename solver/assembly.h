// The linear system of one trial: junction continuity rows, then the
// pseudo-loop and loop rows with the Newton tangent of every pipe, in the
// compressed-row form that the sparse solver takes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "memory/zeroed_allocator.h"
#include "network/model.h"
#include "solver/hydraulics.h"
#include "solver/sparse_solver.h"

namespace hydran {

struct SolverWork {
    SolverWork() = default;
    // The arrays are taken from `memory` (see ZeroedMemory) as the data
    // sets size them.
    explicit SolverWork(ZeroedMemory* from)
        : memory(from),
          row_start(ZeroedAllocator<int32_t>(from)),
          column(ZeroedAllocator<int32_t>(from)),
          value(ZeroedAllocator<float>(from)),
          term_assembly(ZeroedAllocator<uint32_t>(from)),
          equation_constant(ZeroedAllocator<float>(from)),
          rhs_accumulator(ZeroedAllocator<float>(from)),
          solve_vector(ZeroedAllocator<float>(from)),
          rhs_copy(ZeroedAllocator<float>(from)),
          solution(ZeroedAllocator<double>(from)),
          residual(ZeroedAllocator<double>(from)),
          solution_before(ZeroedAllocator<double>(from)),
          valve_switch(ZeroedAllocator<int32_t>(from)),
          held_open(ZeroedAllocator<int32_t>(from)),
          valve_flips(ZeroedAllocator<int32_t>(from)),
          valve_wanted(ZeroedAllocator<int32_t>(from)) {}

    ZeroedMemory* memory = nullptr;
    // The systems the arrays are sized for: equations and matrix entries.
    int equations = 0, entries = 0;

    // AssembledMatrix: row i occupies entries row_start[i] .. row_start[i+1]-1.
    ZeroedVector<int32_t> row_start, column;
    ZeroedVector<float> value;
    // The Newton tangent of each pipe in the current assembly: a pipe of
    // two loop rows is linearised once. term_assembly[p] == assembly_count
    // marks a term of this assembly.
    std::vector<LinearTerm> pipe_term;
    ZeroedVector<uint32_t> term_assembly;
    uint32_t assembly_count = 0;
    // Right-hand side parts. Junction rows take the demands straight from
    // JunctionTable.demand; equation_constant holds the pseudo-loop grade
    // differences (and 0 for the loop rows).
    ZeroedVector<float> equation_constant, rhs_accumulator;
    // b before the solve (by row), x after it (by pipe).
    ZeroedVector<float> solve_vector;
    // b kept for the residual test of a solve on a refactorised pattern.
    ZeroedVector<float> rhs_copy;
    // The solution in double as the sparse solver gives it and its
    // refinement refines it (by pipe), the row residuals, and the solution
    // before a refinement step.
    ZeroedVector<double> solution, residual, solution_before;

    // The sparse solver of the systems of the current size (see
    // hold_sparse_solver_for); it keeps its factors between trials.
    SparseSolverPtr solver{nullptr, nullptr};

    // The trial that ran last in the current solution (1..max_trials).
    int trial_number = 0;
    // Solves on a refactorised pattern that failed (zero pivot, or a
    // solution that does not satisfy its rows) and were redone with a fresh
    // analysis, over the life of this work storage. The fallback also hides
    // a pattern change that was never announced through topology_changed,
    // so tests read this count to see that it stays 0 where the pattern is
    // unchanged and the system well conditioned.
    int refactor_fallbacks = 0;
    // Systems solved (one per trial) over the life of this storage, for the
    // benchmarks; the solver keeps the tally of its own work.
    long systems_solved = 0;

    // Check valves switched by the current trial, in pipe order: +p opened,
    // -p closed. Their console lines wait until the closings are known not
    // to cut junctions off.
    ZeroedVector<int32_t> valve_switch;
    int valve_switch_count = 0;
    // Valves the trial's flows would have closed but that stay open,
    // because closing them would cut junctions off from every fixed grade.
    ZeroedVector<int32_t> held_open;
    int held_open_count = 0;
    // Switches of each check valve in the current solution. Once a valve
    // has switched back and forth (see check_valves.cpp) the valves are
    // held: their states change only on flows that have settled, by the
    // switches the trial wants (valve_wanted, signed as valve_switch).
    ZeroedVector<int32_t> valve_flips;
    bool valves_held = false;
    int held_decision_trial = 0;  // the trial of the last decision on held valves
    ZeroedVector<int32_t> valve_wanted;
    int valve_wanted_count = 0;

    // Lines whose state a cut-off part fixes for the trials of the current
    // pattern (see cut_off_zones.h), with the type codes they had: closed
    // lines opened to hang the part from the fed network (bridges), and
    // check valves at the part's junctions, held as they are.
    std::vector<int32_t> bridges, held_lines, held_types;

    // The state each PRV or PSV with an open line takes after the current
    // trial (see pressure_valves.h), by its OpenLine entry.
    std::vector<int8_t> pressure_valve_next;
};

// Sizes the arrays for `equations` rows and `entries` matrix entries (they
// only grow; a run of several data sets keeps the largest).
void size_solver_work(SolverWork& w, int equations, int entries);

// Sizes the arrays for the data set's equation structure.
void prepare_solver_work(const Model& m, SolverWork& w);

// Builds the matrix and the linearisation constants of the current flows.
// Returns 0, or the first pipe whose tangent is not a finite number (its
// element data are outside the formulas' domain).
int assemble_trial(Model& m, SolverWork& w);

// The assembled matrix as the sparse solvers take it.
SparseRows rows_of(const SolverWork& w, int n);

// The first row of the assembled matrix that has no entry, or 0.
int first_empty_row(const SolverWork& w, int n);

// b := equation constants + linearisation constants.
void form_right_hand_side(const Model& m, SolverWork& w);

}  // namespace hydran
