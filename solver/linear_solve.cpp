#include "solver/linear_solve.h"

#include <algorithm>
#include <cmath>

namespace hydran {

namespace {

// A refactorisation keeps the pivots chosen for the values of an earlier
// trial. On large looped networks the tangents change by orders of
// magnitude between trials, and a pivot that was sound then can be tiny
// now: the solution is then useless and the trials never converge. The
// residual of every such solution is therefore checked row by row, and a
// solution that does not satisfy its own equations is solved again with
// pivots chosen for the current values.
constexpr double RESIDUAL_TOLERANCE = 1.0e-3;

// A solution within RESIDUAL_TOLERANCE can still leave a junction's
// continuity visibly off in the report (a few tenths of a GPM on a town
// network whose pivots came from the first trial). Every solution is
// therefore refined against its own rows, computed in double, with the
// factors it already has, until its rows hold to ACCURATE_RESIDUAL or the
// steps are spent. Each step is one product and one solve, far cheaper
// than a new analysis.
constexpr double ACCURATE_RESIDUAL = 1.0e-6;
constexpr int MAX_REFINEMENTS = 3;

// The residual b - A x of every row into r, in double, and the largest
// residual of a row relative to the size of its terms.
double row_residuals(const SolverWork& w, int n, const ZeroedVector<double>& x, ZeroedVector<double>& r) {
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0, size = std::fabs(double(w.rhs_copy[i]));
        for (int e = w.row_start[i]; e < w.row_start[i + 1]; ++e) {
            double term = double(w.value[e]) * x[std::size_t(w.column[e])];
            sum += term;
            size += std::fabs(term);
        }
        double residual = double(w.rhs_copy[i]) - sum;
        r[std::size_t(i)] = residual;
        double ratio = size > 0.0 ? std::fabs(residual) / size : std::fabs(residual);
        if (!(ratio <= worst)) worst = ratio;  // a NaN residual is the worst
    }
    return worst;
}

// Solves the system on the solver's current factors and refines the
// solution against the rows; the solution goes to SolverWork::solve_vector
// in single precision. Each step solves for the residual and keeps the
// corrected solution in the precision of the factors, as long as it holds
// its rows better. Returns the largest relative row residual.
double solve_and_refine(SolverWork& w, int n) {
    SparseSolver& solver = *w.solver;
    auto& x = w.solution;
    auto& r = w.residual;
    const std::span<double> xs(x.data(), std::size_t(n) + 1), rs(r.data(), std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) x[std::size_t(i)] = double(w.rhs_copy[i]);
    double worst = HUGE_VAL;
    if (solver.solve(xs) == SparseStatus::Done) {
        worst = row_residuals(w, n, x, r);
        for (int step = 0; step < MAX_REFINEMENTS && worst > ACCURATE_RESIDUAL; ++step) {
            if (solver.solve(rs) != SparseStatus::Done) break;
            std::copy_n(x.begin(), n + 1, w.solution_before.begin());
            for (int i = 1; i <= n; ++i) x[std::size_t(i)] += r[std::size_t(i)];
            solver.hold_precision(xs);
            double refined = row_residuals(w, n, x, r);
            if (!(refined < worst)) {  // no progress: keep the better solution
                std::copy_n(w.solution_before.begin(), n + 1, x.begin());
                break;
            }
            worst = refined;
        }
    }
    for (int i = 1; i <= n; ++i) w.solve_vector[i] = float(x[std::size_t(i)]);
    return worst;
}

// A factorisation that failed: a system without a solution, or factors
// that do not fit the memory, which ends the run as any table that does not.
bool factorisation_failed(const SparseSolver& solver, SparseStatus status) {
    if (status == SparseStatus::OutOfMemory) throw MemoryShortage{solver.memory_needed(), "SPARSE FACTOR STORE"};
    return false;
}

bool refactorised_soundly(SolverWork& w, int n, SparseStatus status) {
    return status == SparseStatus::Done && solve_and_refine(w, n) <= RESIDUAL_TOLERANCE;
}

}  // namespace

// The trials that keep the pattern refactorise on the stored pivots. A
// refactorisation whose solution does not satisfy its rows is tried on the
// same pivots in a wider precision where the solver has one, and is
// otherwise done again with pivots chosen for the current values (a
// pattern that changed without being announced, see refactor_fallbacks,
// takes the same way).
bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed) {
    const int n = m.pipe_count;
    ++w.systems_solved;
    std::copy(w.solve_vector.begin(), w.solve_vector.begin() + n + 1, w.rhs_copy.begin());
    SparseSolver& solver = *w.solver;
    const SparseRows a = rows_of(w, n);
    SparseStatus status = SparseStatus::Done;
    if (pattern_changed) {
        status = solver.analyse(a);
    } else {
        if (refactorised_soundly(w, n, solver.refactorise(a))) return true;
        if (refactorised_soundly(w, n, solver.refactorise_wider(a))) return true;
        ++w.refactor_fallbacks;
        status = solver.factorise(a);
    }
    if (status != SparseStatus::Done) return factorisation_failed(solver, status);
    solve_and_refine(w, n);
    return true;
}

}  // namespace hydran
