// The one interface through which the trials factorise and solve their
// linear systems, whichever sparse solver is behind it: the program's own
// (MATX10, solver/matx_solver.h) for the networks of its classic capacity,
// SuiteSparse's KLU (solver/klu_solve.h) for larger ones where the build
// has it. The choice of one for a size is made in sparse_solver.cpp alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "memory/zeroed_memory.h"

namespace hydran {

// A system in the form the trial assembly builds it: compressed rows
// numbered from 1, row i holding the entries row_start[i] ..
// row_start[i+1]-1 of column and value (columns 1..n). A column named
// twice in one row means the sum of its entries.
struct SparseRows {
    int n = 0;
    std::span<const int32_t> row_start;  // n + 2 entries, [0] unused
    std::span<const int32_t> column;
    std::span<const float> value;
};

enum class SparseStatus {
    Done,
    // No pivot can be found: the system cannot be solved as it stands.
    Singular,
    // A refactorisation asked for rows that are not the analysed pattern.
    PatternChanged,
    // The stored pivots give a factor too ill-conditioned to trust; new
    // pivots (factorise) may still give a sound one.
    Unsound,
    // Nothing usable is held: no analysis yet, or the last one failed; or
    // (refactorise_wider) the factor is already as wide as it gets.
    NoFactor,
    // The factors do not fit the memory; memory_needed() says how much
    // they asked for.
    OutOfMemory,
};

enum class SparseSolverKind { Matx10, Klu };

// The work of a solver over the life of the trials' work storage, for the
// benchmarks and the tests.
struct SparseTally {
    long analyses = 0;               // pivots chosen: new patterns, and after failed refactorisations
    long refactorisations = 0;       // numeric factorisations on stored pivots
    long wide_refactorisations = 0;  // of them, in double precision
};

class SparseSolver {
public:
    virtual ~SparseSolver() = default;
    virtual SparseSolverKind kind() const = 0;

    // Room for systems of up to `equations` rows and `entries` entries,
    // taken before the trials so that they allocate as little as they can.
    virtual void reserve(int equations, int entries) = 0;

    // Orders the pattern, chooses the pivots for these values and factorises.
    virtual SparseStatus analyse(const SparseRows& a) = 0;
    // New pivots for these values, on the held ordering where the solver
    // keeps one apart from its pivots (a new analysis where it does not,
    // or where the pattern is not the held one).
    virtual SparseStatus factorise(const SparseRows& a) = 0;
    // New values of the analysed pattern factorised on the stored pivots.
    virtual SparseStatus refactorise(const SparseRows& a) = 0;
    // The same pivots once more in a wider precision, for a refactorisation
    // whose solution did not hold its rows; NoFactor where the solver has
    // no wider factor to give (from then on refactorise is that wide).
    virtual SparseStatus refactorise_wider(const SparseRows&) { return SparseStatus::NoFactor; }
    // Solves A x = b on the current factors: x[i] holds b by row on entry
    // and x by column on return (i = 1..n; x[0] unused).
    virtual SparseStatus solve(std::span<double> x) = 0;
    // Rounds a solution to the precision of the solver's factors, so that
    // a refined solution stays what that precision would have computed.
    virtual void hold_precision(std::span<double>) const {}

    // Entries of the current factor (matrix and fill-in), 0 when none.
    virtual int factor_entries() const = 0;
    // What the last failure for memory asked for, in bytes (0 otherwise).
    virtual std::size_t memory_needed() const { return 0; }

    const SparseTally& tally() const { return tally_; }
    void carry_tally(const SparseTally& earlier) { tally_ = earlier; }

protected:
    SparseTally tally_;
};

using SparseSolverPtr = std::unique_ptr<SparseSolver, void (*)(SparseSolver*)>;

// Keeps in `held` the solver for systems of `equations` rows, replacing
// one of another kind (its tally carried on). The program's own solver
// takes its arrays from `memory`.
void hold_sparse_solver_for(SparseSolverPtr& held, int equations, ZeroedMemory* memory);

// Room that the own solver takes from a block for the systems of the
// classic capacity.
std::size_t sparse_solver_block_bytes();

}  // namespace hydran
