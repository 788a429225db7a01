// Which sparse solver takes a system. Networks of up to the classic
// capacity keep the program's own solver, so that their reports keep every
// digit they always had; larger ones go to KLU where the build has it.
#include "solver/sparse_solver.h"

#include "network/format_limits.h"
#include "solver/klu_solve.h"
#include "solver/matx_solver.h"

namespace hydran {

namespace {

SparseSolverKind kind_for(int equations) {
    return equations > CLASSIC_PIPE_CAPACITY && KluSolver::available() ? SparseSolverKind::Klu
                                                                        : SparseSolverKind::Matx10;
}

// The own solver in the run's block where it has room, KLU (which keeps
// its factors on the heap anyway) on the heap.
SparseSolverPtr make_solver(SparseSolverKind kind, ZeroedMemory* memory) {
    if (kind == SparseSolverKind::Klu) return {new KluSolver(), [](SparseSolver* s) { delete s; }};
    if (memory)
        if (void* p = memory->take(sizeof(MatxSolver), alignof(MatxSolver)))
            return {::new (p) MatxSolver(memory), [](SparseSolver* s) { s->~SparseSolver(); }};
    return {new MatxSolver(memory), [](SparseSolver* s) { delete s; }};
}

}  // namespace

void hold_sparse_solver_for(SparseSolverPtr& held, int equations, ZeroedMemory* memory) {
    const SparseSolverKind kind = kind_for(equations);
    if (held && held->kind() == kind) return;
    SparseSolverPtr fresh = make_solver(kind, memory);
    if (held) fresh->carry_tally(held->tally());
    held = std::move(fresh);
}

std::size_t sparse_solver_block_bytes() { return MatxSolver::block_bytes(CLASSIC_PIPE_CAPACITY); }

}  // namespace hydran
