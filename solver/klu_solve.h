// The LU factors of a large trial system in double precision, kept by
// SuiteSparse's KLU behind the trials' solver interface: the ordering
// (block triangular form, then a fill-reducing order of each block) is
// found once for a pattern of open lines, and the trials that keep the
// pattern refactorise on the stored pivots. The cost of all three steps
// follows the fill of the network, where the program's own solver grows
// much faster than that on networks of thousands of loops.
//
// A build without KLU has the same class, with available() false and
// every operation failing.
#pragma once

#include <memory>

#include "solver/sparse_solver.h"

namespace hydran {

class KluSolver final : public SparseSolver {
public:
    KluSolver();
    ~KluSolver() override;
    KluSolver(const KluSolver&) = delete;
    KluSolver& operator=(const KluSolver&) = delete;

    // Whether this build has KLU.
    static bool available();

    SparseSolverKind kind() const override { return SparseSolverKind::Klu; }
    // KLU sizes its factors itself.
    void reserve(int, int) override {}
    // Singular, or OutOfMemory; nothing is then held.
    SparseStatus analyse(const SparseRows& a) override;
    // New pivots on the held ordering; a pattern that is neither the held
    // one nor the held one less some entries is analysed afresh.
    SparseStatus factorise(const SparseRows& a) override;
    // PatternChanged when the rows are neither the held pattern nor the
    // held pattern less some entries; Unsound when a pivot vanished or the
    // factor is too ill-conditioned to trust.
    SparseStatus refactorise(const SparseRows& a) override;
    SparseStatus solve(std::span<double> x) override;

    // Whether the held ordering is that of this system's pattern.
    bool holds_pattern(const SparseRows& a) const;
    // Entries of L and U and of the blocks off the diagonal (0 when
    // nothing is held).
    int factor_entries() const override;
    // Bytes the last analyse() or factorise() failed to have from the
    // system (its estimate of the factors), or 0 when it did not fail for
    // memory.
    std::size_t memory_needed() const override { return memory_needed_; }

private:
    SparseStatus analyse_afresh(const SparseRows& a);
    SparseStatus factor_mapped(const SparseRows& a);

    struct Factors;
    std::unique_ptr<Factors> factors_;
    std::size_t memory_needed_ = 0;
};

}  // namespace hydran
