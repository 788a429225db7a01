#include "solver/linear_solve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hydran {

namespace {

constexpr float PIVOT_THRESHOLD = 0.25f;
constexpr int SOLVE_MODE = 2;

std::span<float> vector_of(std::array<float, MAXPIPE + 1>& v, int n) {
    return std::span<float>(v.data(), std::size_t(n) + 1);
}

// A refactorisation keeps the pivots chosen for the values of an earlier
// trial. On large looped networks the tangents change by orders of
// magnitude between trials, and a pivot that was sound then can be tiny
// now: in single precision the solution is then useless and the trials
// never converge. The residual of every such solution is therefore
// checked row by row, and a solution that does not satisfy its own
// equations is solved again with pivots chosen for the current values.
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

// The residual b - A x of every row into r (as float), and the largest
// residual of a row relative to the size of its terms.
double row_residuals(const SolverWork& w, int n, std::span<float> r) {
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0, size = std::fabs(double(w.rhs_copy[i]));
        for (int e = w.row_start[i]; e < w.row_start[i + 1]; ++e) {
            double term = double(w.value[e]) * double(w.solve_vector[w.column[e]]);
            sum += term;
            size += std::fabs(term);
        }
        double residual = double(w.rhs_copy[i]) - sum;
        r[std::size_t(i)] = float(residual);
        double ratio = size > 0.0 ? std::fabs(residual) / size : std::fabs(residual);
        if (!(ratio <= worst)) worst = ratio;  // a NaN residual is the worst
    }
    return worst;
}

// Refines the solution in SolverWork::solve_vector with the current
// factors (the double factor when `wide`); returns its largest relative
// row residual.
double refine_solution(SolverWork& w, int n, bool wide = false) {
    std::array<float, MAXPIPE + 1> correction{};
    auto r = std::span<float>(correction.data(), std::size_t(n) + 1);
    auto scratch = vector_of(w.solver_scratch, n);
    double worst = row_residuals(w, n, r);
    for (int step = 0; step < MAX_REFINEMENTS && worst > ACCURATE_RESIDUAL; ++step) {
        int solve_mode = SOLVE_MODE;
        if (wide) matx_solve_wide(w.factor_store, w.line_table, n, r);
        else matx_solve(w.factor_store, w.line_table, n, scratch, r, solve_mode);
        std::array<float, MAXPIPE + 1> before = w.solve_vector;
        for (int i = 1; i <= n; ++i) w.solve_vector[std::size_t(i)] += r[std::size_t(i)];
        double refined = row_residuals(w, n, r);
        if (!(refined < worst)) {  // no progress: keep the better solution
            w.solve_vector = before;
            break;
        }
        worst = refined;
    }
    return worst;
}

bool analyse_and_solve(SolverWork& w, int n) {
    int solve_mode = SOLVE_MODE;
    float pivot_threshold = PIVOT_THRESHOLD;
    float factor_status = 0.0f;
    ++w.analyses;
    matx_analyse(w.factor_store, w.line_table, n, factor_status, pivot_threshold);
    if (factor_status == MATX_FAILURE) return false;
    w.factor_entries = matx_factor_entries(w.line_table, n);
    matx_solve(w.factor_store, w.line_table, n, vector_of(w.solver_scratch, n),
               vector_of(w.solve_vector, n), solve_mode);
    refine_solution(w, n);
    return true;
}

// A refactorisation keeps pivots chosen for the values of an earlier
// trial; where a float factor on them loses the solution, the same pivots
// in double precision usually keep it, at the price of one refactorisation
// instead of a new analysis. The system is refilled (the float attempt
// overwrote the values) and solved again from its right-hand side.
//
// Where a float refactorisation fails, a small factor (up to
// WIDE_FACTOR_ENTRIES entries, networks of up to about a thousand pipes)
// takes a new analysis: it costs a few milliseconds and gives pivots fit
// for the current values, and the results of such networks keep their
// digits. A larger factor's analysis costs seconds and its pivots rarely
// stay sound for the next trial either (on a 20,000-pipe grid most float
// refactorisations fail), so from the first failure on, the pattern's
// refactorisations are in double on the pivots in hand.
constexpr int WIDE_FACTOR_ENTRIES = 40000;

bool solve_on_wide_factor(SolverWork& w, int n, MatxRowProvider rows) {
    std::copy(w.rhs_copy.begin(), w.rhs_copy.begin() + n + 1, w.solve_vector.begin());
    matx_refill(w.factor_store, w.line_table, n, vector_of(w.solver_scratch, n), rows);
    w.factor_store.make_wide(matx_factor_entries(w.line_table, n), n);
    ++w.wide_refactorisations;
    float factor_status = 0.0f;
    matx_refactor_wide(w.factor_store, w.line_table, n, factor_status);
    if (factor_status == MATX_FAILURE) return false;
    if (!matx_solve_wide(w.factor_store, w.line_table, n, vector_of(w.solve_vector, n))) return false;
    return refine_solution(w, n, true) <= RESIDUAL_TOLERANCE;
}

}  // namespace

int load_factor_store(const Model& m, SolverWork& w) {
    const int np = m.pipe_count;
    for (int i = 1; i <= np; ++i) {
        if (w.row_start[i + 1] == w.row_start[i]) return i;
        w.line_table.at(1, i) = w.row_start[i];
    }
    w.line_table.at(1, np + 1) = w.row_start[np + 1];
    for (int e = 1; e < w.row_start[np + 1]; ++e) {
        w.factor_store.val(e) = w.value[e];
        w.factor_store.column_link(e) = w.column[e];
    }
    return 0;
}

bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed) {
    const int n = m.pipe_count;
    ++w.systems_solved;
    std::copy(w.solve_vector.begin(), w.solve_vector.begin() + n + 1, w.rhs_copy.begin());
    if (pattern_changed) {
        w.wide_factors = false;
        return analyse_and_solve(w, n);
    }

    auto rows = [&w](int size, std::span<float> wv, int i) { matx_get_row(w, size, wv, i); };
    const MatxRowProvider provider = make_row_provider(rows);
    ++w.refactorisations;
    if (!w.wide_factors) {
        int solve_mode = SOLVE_MODE;
        float factor_status = 0.0f;
        auto scratch = vector_of(w.solver_scratch, n);
        matx_refill(w.factor_store, w.line_table, n, scratch, provider);
        matx_refactor(w.factor_store, w.line_table, n, factor_status);
        if (factor_status != MATX_FAILURE) {
            matx_solve(w.factor_store, w.line_table, n, scratch, vector_of(w.solve_vector, n), solve_mode);
            if (refine_solution(w, n) <= RESIDUAL_TOLERANCE) return true;
        }
        w.wide_factors = matx_factor_entries(w.line_table, n) > WIDE_FACTOR_ENTRIES;
    }
    if (w.wide_factors && solve_on_wide_factor(w, n, provider)) return true;
    // A zero pivot or a useless solution: pivots for the current values.
    w.wide_factors = false;
    ++w.refactor_fallbacks;
    std::copy(w.rhs_copy.begin(), w.rhs_copy.begin() + n + 1, w.solve_vector.begin());
    load_factor_store(m, w);
    return analyse_and_solve(w, n);
}

}  // namespace hydran
