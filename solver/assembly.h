// The linear system of one trial: junction continuity rows, then the
// pseudo-loop and loop rows with the Newton tangent of every pipe, in the
// compressed-row form that the sparse solver takes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "network/model.h"
#include "solver/hydraulics.h"
#include "solver/matx10/matx10.h"

namespace hydran {

struct SolverWork {
    SolverWork() = default;
    // The factor store and line table taken from `memory` (see ZeroedMemory).
    explicit SolverWork(ZeroedMemory* memory)
        : factor_store(MATRIX_SPACE, memory), line_table(MAXPIPE, memory) {}

    // AssembledMatrix: row i occupies entries row_start[i] .. row_start[i+1]-1.
    std::array<int16_t, MAXPIPE + 2> row_start{};
    std::array<int16_t, MAXINCIDENCE + 1> column{};
    std::array<float, MAXINCIDENCE + 1> value{};
    // The Newton tangent of each pipe in the current assembly: a pipe of
    // two loop rows is linearised once. term_assembly[p] == assembly_count
    // marks a term of this assembly.
    std::array<LinearTerm, MAXPIPE + 1> pipe_term{};
    std::array<uint32_t, MAXPIPE + 1> term_assembly{};
    uint32_t assembly_count = 0;
    // Right-hand side parts. Junction rows take the demands straight from
    // JunctionTable.demand; equation_constant holds the pseudo-loop grade
    // differences (and 0 for the loop rows).
    std::array<float, MAXPIPE + 1> equation_constant{};
    std::array<float, MAXPIPE + 1> rhs_accumulator{};
    // b before the solve (by row), x after it (by pipe).
    std::array<float, MAXPIPE + 1> solve_vector{};
    // b kept for the residual test of a solve on a refactorised pattern.
    std::array<float, MAXPIPE + 1> rhs_copy{};

    // Store and line table of the sparse solver, and its work vector.
    FactorStore factor_store{MATRIX_SPACE};
    LineTable line_table{MAXPIPE};
    std::array<float, MAXPIPE + 1> solver_scratch{};

    // The trial that ran last in the current solution (1..max_trials).
    int trial_number = 0;
    // Solves on a refactorised pattern that failed (zero pivot, or a
    // solution that does not satisfy its rows) and were redone with a fresh
    // analysis, over the life of this work storage. The fallback also hides
    // a pattern change that was never announced through topology_changed,
    // so tests read this count to see that it stays 0 where the pattern is
    // unchanged and the system well conditioned.
    int refactor_fallbacks = 0;
    // Work of the linear solves over the life of this storage, for the
    // benchmarks: systems solved (one per trial), pattern analyses (new
    // patterns and fresh pivots after a failed refactorisation) and
    // refactorisations on a stored pattern.
    long systems_solved = 0;
    long analyses = 0;
    long refactorisations = 0;
    // Refactorisations in double precision on the stored pivots (see
    // solve_trial_system), and whether the current pattern's
    // refactorisations are now in double.
    long wide_refactorisations = 0;
    bool wide_factors = false;
    // Stored entries (matrix and fill-in) of the last analysis' factor.
    int factor_entries = 0;

    // Check valves switched by the current trial, in pipe order: +p opened,
    // -p closed. Their console lines wait until the closings are known not
    // to cut junctions off.
    std::array<int16_t, MAXPIPE + 1> valve_switch{};
    int valve_switch_count = 0;
    // Valves the trial's flows would have closed but that stay open,
    // because closing them would cut junctions off from every fixed grade.
    std::array<int16_t, MAXPIPE + 1> held_open{};
    int held_open_count = 0;
};

// Builds the matrix and the linearisation constants of the current flows.
// Returns 0, or the first pipe whose tangent is not a finite number (its
// element data are outside the formulas' domain).
int assemble_trial(Model& m, SolverWork& w);

// Copies the assembled matrix into the solver's store (values, column
// indices, row starts in line-table column 1). Returns 0, or the first row
// that has no entry, which stops the copy.
int load_factor_store(const Model& m, SolverWork& w);

// b := equation constants + linearisation constants.
void form_right_hand_side(const Model& m, SolverWork& w);

// Row provider of the solver's refill: W[column] := value for row i.
void matx_get_row(const SolverWork& w, int n, std::span<float> wv, int i);


}  // namespace hydran
