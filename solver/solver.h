// Hydraulic solution of one network state: element laws, assembly of the
// linear system of each trial, and the trial iteration.
#pragma once

#include <memory>

#include "network/model.h"
#include "records/file_units.h"
#include "memory/zeroed_memory.h"

namespace hydran {

// Work storage of the trials (assembled matrix, factor store, vectors).
// Allocated once per run; the trial loop allocates nothing.
// With `memory`, the work and its large arrays are taken from that block
// (which must outlive them).
struct SolverWork;
std::unique_ptr<SolverWork, void (*)(SolverWork*)> make_solver_work(ZeroedMemory* memory = nullptr);
// Room that make_solver_work takes from a block.
std::size_t solver_work_bytes();

// Work of the linear solves so far (benchmarks): systems solved (one per
// trial), pivots chosen (analyses of new patterns, and fresh pivots after
// refactorisations that failed, the fallbacks), refactorisations on a
// stored pattern.
struct SolverTally {
    long systems_solved = 0;
    long analyses = 0;
    long refactorisations = 0;
    long wide_refactorisations = 0;  // of them, in double precision
    int factor_entries = 0;          // of the last analysis
    long refactor_fallbacks = 0;
};
SolverTally solver_tally(const SolverWork& work);

// Recomputes the pseudo-loop constants from the current fixed grades;
// called before the first trial of every solution.
void update_pseudo_loop_constants(Model& m, SolverWork& w);

// One solution: trials until the accuracy limit, all flows practically
// zero, or max_trials. Writes the results line to the report.
void run_trials(Model& m, FileUnits& io, SolverWork& w);

}  // namespace hydran
