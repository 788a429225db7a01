#include "solver/linear_solve.h"

namespace hydran {

namespace {

constexpr float PIVOT_THRESHOLD = 0.25f;
constexpr int SOLVE_MODE = 2;

std::span<float> vector_of(std::array<float, MAXPIPE + 1>& v, int n) {
    return std::span<float>(v.data(), std::size_t(n) + 1);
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
    int solve_mode = SOLVE_MODE;
    float pivot_threshold = PIVOT_THRESHOLD;
    float factor_status = 0.0f;
    auto scratch = vector_of(w.solver_scratch, n);
    auto x = vector_of(w.solve_vector, n);
    if (pattern_changed) {
        matx_analyse(w.factor_store, w.line_table, n, factor_status, pivot_threshold);
        if (factor_status == MATX_FAILURE) return false;
    } else {
        auto rows = [&w](int size, std::span<float> wv, int i) { matx_get_row(w, size, wv, i); };
        matx_refill(w.factor_store, w.line_table, n, scratch, make_row_provider(rows));
        matx_refactor(w.factor_store, w.line_table, n, factor_status);
        if (factor_status == MATX_FAILURE) return false;
    }
    matx_solve(w.factor_store, w.line_table, n, scratch, x, solve_mode);
    return true;
}

}  // namespace hydran
