// The program's own sparse solver (solver/matx10/) behind the trials'
// solver interface: its factor store and line table, sized as the systems
// ask, its float status and solve mode kept to this file.
#pragma once

#include "solver/matx10/matx10.h"
#include "solver/sparse_solver.h"

namespace hydran {

// The row provider of the refill: wv[column] := value for every entry of
// row i of the system.
void matx_get_row(const SparseRows& a, std::span<float> wv, int i);

class MatxSolver final : public SparseSolver {
public:
    explicit MatxSolver(ZeroedMemory* memory = nullptr);

    SparseSolverKind kind() const override { return SparseSolverKind::Matx10; }
    void reserve(int equations, int entries) override;
    SparseStatus analyse(const SparseRows& a) override;
    // The own solver chooses its ordering and its pivots together: new
    // pivots are a new analysis.
    SparseStatus factorise(const SparseRows& a) override;
    SparseStatus refactorise(const SparseRows& a) override;
    SparseStatus refactorise_wider(const SparseRows& a) override;
    SparseStatus solve(std::span<double> x) override;
    void hold_precision(std::span<double> x) const override;
    int factor_entries() const override;
    std::size_t memory_needed() const override { return memory_needed_; }

    // Room the arrays of systems of `equations` rows take from a block.
    static std::size_t block_bytes(int equations);

    const FactorStore& store() const { return store_; }
    const LineTable& lines() const { return lines_; }

private:
    bool load(const SparseRows& a);
    bool grow_store();
    SparseStatus refactorise_float(const SparseRows& a);
    SparseStatus refactorise_double(const SparseRows& a);
    void refill(const SparseRows& a);

    ZeroedMemory* memory_;
    FactorStore store_{0};
    LineTable lines_{0};
    // The solver's vectors by row or step (n + 1 entries): its work vector
    // and the right-hand side and solution in single precision.
    ZeroedVector<float> scratch_, vector_;
    int n_ = 0;
    // Whether the current pattern's refactorisations are in double (see
    // refactorise_wider).
    bool wide_ = false;
    std::size_t memory_needed_ = 0;
};

}  // namespace hydran
