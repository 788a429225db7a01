#include "solver/linear_solve.h"

#include <algorithm>
#include <cmath>

namespace hydran {

namespace {

constexpr float PIVOT_THRESHOLD = 0.25f;
constexpr int SOLVE_MODE = 2;

std::span<float> vector_of(ZeroedVector<float>& v, int n) {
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

// The residual b - A x of every row, in double, handed to `put(i, r)`,
// and the largest residual of a row relative to the size of its terms;
// `x(j)` gives the solution's value for pipe j as a double.
template <class Solution, class Residual>
double residuals_of_rows(const SolverWork& w, int n, Solution x, Residual put) {
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0, size = std::fabs(double(w.rhs_copy[i]));
        for (int e = w.row_start[i]; e < w.row_start[i + 1]; ++e) {
            double term = double(w.value[e]) * x(w.column[e]);
            sum += term;
            size += std::fabs(term);
        }
        double residual = double(w.rhs_copy[i]) - sum;
        put(i, residual);
        double ratio = size > 0.0 ? std::fabs(residual) / size : std::fabs(residual);
        if (!(ratio <= worst)) worst = ratio;  // a NaN residual is the worst
    }
    return worst;
}

// The residuals of the float solution in SolverWork::solve_vector into r
// (as float, numbered from 1).
double row_residuals(const SolverWork& w, int n, std::span<float> r) {
    return residuals_of_rows(
        w, n, [&w](int j) { return double(w.solve_vector[j]); },
        [r](int i, double residual) { r[std::size_t(i)] = float(residual); });
}

// Refines the solution in SolverWork::solve_vector with the current
// factors (the double factor when `wide`); returns its largest relative
// row residual.
double refine_solution(SolverWork& w, int n, bool wide = false) {
    auto r = vector_of(w.correction, n);
    auto scratch = vector_of(w.solver_scratch, n);
    double worst = row_residuals(w, n, r);
    for (int step = 0; step < MAX_REFINEMENTS && worst > ACCURATE_RESIDUAL; ++step) {
        int solve_mode = SOLVE_MODE;
        if (wide) matx_solve_wide(w.factor_store, w.line_table, n, r);
        else matx_solve(w.factor_store, w.line_table, n, scratch, r, solve_mode);
        std::copy_n(w.solve_vector.begin(), n + 1, w.solution_before.begin());
        for (int i = 1; i <= n; ++i) w.solve_vector[std::size_t(i)] += r[std::size_t(i)];
        double refined = row_residuals(w, n, r);
        if (!(refined < worst)) {  // no progress: keep the better solution
            std::copy_n(w.solution_before.begin(), n + 1, w.solve_vector.begin());
            break;
        }
        worst = refined;
    }
    return worst;
}

// The assembled matrix into the solver's store (values, column indices,
// row starts in line-table column 1); returns the first empty row, or 0.
int load_store(SolverWork& w, int n) {
    if (solved_by_klu(n)) {  // KLU takes the rows as assembled
        for (int i = 1; i <= n; ++i)
            if (w.row_start[i + 1] == w.row_start[i]) return i;
        return 0;
    }
    for (int i = 1; i <= n; ++i) {
        if (w.row_start[i + 1] == w.row_start[i]) return i;
        w.line_table.at(1, i) = w.row_start[i];
    }
    w.line_table.at(1, n + 1) = w.row_start[n + 1];
    for (int e = 1; e < w.row_start[n + 1]; ++e) {
        w.factor_store.val(e) = w.value[e];
        w.factor_store.column_link(e) = w.column[e];
    }
    return 0;
}

bool analyse_and_solve(SolverWork& w, int n) {
    int solve_mode = SOLVE_MODE;
    float pivot_threshold = PIVOT_THRESHOLD;
    float factor_status = 0.0f;
    ++w.analyses;
    matx_analyse(w.factor_store, w.line_table, n, factor_status, pivot_threshold);
    // The store grows as the fill of the network asks, and the analysis
    // starts again on the matrix as assembled.
    while (factor_status == MATX_FAILURE && w.factor_store.ran_out && grow_factor_store(w)) {
        load_store(w, n);
        pivot_threshold = PIVOT_THRESHOLD;
        matx_analyse(w.factor_store, w.line_table, n, factor_status, pivot_threshold);
    }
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

// The assembled rows as KLU takes them (numbered from 1, as assembled).
std::span<const int32_t> starts_of(const SolverWork& w, int n) {
    return std::span<const int32_t>(w.row_start.data(), std::size_t(n) + 2);
}
std::span<const int32_t> columns_of(const SolverWork& w, int n) {
    return std::span<const int32_t>(w.column.data(), std::size_t(w.row_start[n + 1]));
}
std::span<const float> values_of(const SolverWork& w, int n) {
    return std::span<const float>(w.value.data(), std::size_t(w.row_start[n + 1]));
}

// The residuals of a double solution x into r, both numbered from 0
// (x[0] for pipe 1, r[0] for row 1).
double wide_row_residuals(const SolverWork& w, int n, std::span<const double> x, std::span<double> r) {
    return residuals_of_rows(
        w, n, [x](int j) { return x[std::size_t(j - 1)]; },
        [r](int i, double residual) { r[std::size_t(i - 1)] = residual; });
}

// Solves the system on KLU's current factors and refines the solution
// against the rows in double; the solution goes to SolverWork::solve_vector
// in single precision. Returns its largest relative row residual.
double solve_on_klu_factors(SolverWork& w, int n) {
    auto& x = w.wide_solution;
    auto& r = w.wide_residual;
    auto& d = w.wide_correction;
    x.resize(std::size_t(n));
    r.resize(std::size_t(n));
    d.resize(std::size_t(n));
    for (int i = 1; i <= n; ++i) x[std::size_t(i - 1)] = double(w.rhs_copy[i]);
    double worst = HUGE_VAL;
    if (w.klu.solve(x)) {
        worst = wide_row_residuals(w, n, x, r);
        for (int step = 0; step < MAX_REFINEMENTS && worst > ACCURATE_RESIDUAL; ++step) {
            d = r;
            if (!w.klu.solve(d)) break;
            for (int i = 0; i < n; ++i) x[std::size_t(i)] += d[std::size_t(i)];
            double refined = wide_row_residuals(w, n, x, r);
            if (!(refined < worst)) {  // no progress: take the correction back
                for (int i = 0; i < n; ++i) x[std::size_t(i)] -= d[std::size_t(i)];
                break;
            }
            worst = refined;
        }
    }
    for (int i = 1; i <= n; ++i) w.solve_vector[i] = float(x[std::size_t(i - 1)]);
    return worst;
}

// A factorisation that failed: a system without a solution, or factors
// that do not fit the memory, which ends the run as any table that does not.
bool klu_failed(const SolverWork& w) {
    if (std::size_t bytes = w.klu.memory_needed()) throw MemoryShortage{bytes, "SPARSE FACTOR STORE"};
    return false;
}

// A large system: KLU orders the pattern once and the trials that keep it
// refactorise in double on the stored pivots. A refactorisation whose
// solution does not satisfy its rows is done again with pivots chosen for
// the current values, on the same ordering; a pattern that changed without
// being announced (see refactor_fallbacks) is ordered afresh.
bool solve_large_system(SolverWork& w, int n, bool pattern_changed) {
    const auto starts = starts_of(w, n);
    const auto columns = columns_of(w, n);
    const auto values = values_of(w, n);
    if (!pattern_changed && w.klu.holds_pattern(n, starts, columns)) {
        ++w.refactorisations;
        ++w.wide_refactorisations;
        if (w.klu.refactor(values) && solve_on_klu_factors(w, n) <= RESIDUAL_TOLERANCE) return true;
        ++w.refactor_fallbacks;
        if (!w.klu.factor(values)) return klu_failed(w);
        w.factor_entries = w.klu.factor_entries();
    } else {
        if (!pattern_changed) ++w.refactor_fallbacks;
        ++w.analyses;
        if (!w.klu.analyse(n, starts, columns, values)) return klu_failed(w);
        w.factor_entries = w.klu.factor_entries();
    }
    solve_on_klu_factors(w, n);
    return true;
}

}  // namespace

bool solved_by_klu(int equations) { return equations > LARGEST_OWN_SOLVER_SYSTEM && KluFactors::available(); }

int load_factor_store(const Model& m, SolverWork& w) { return load_store(w, m.pipe_count); }

bool solve_trial_system(const Model& m, SolverWork& w, bool pattern_changed) {
    const int n = m.pipe_count;
    ++w.systems_solved;
    std::copy(w.solve_vector.begin(), w.solve_vector.begin() + n + 1, w.rhs_copy.begin());
    if (solved_by_klu(n)) return solve_large_system(w, n, pattern_changed);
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
