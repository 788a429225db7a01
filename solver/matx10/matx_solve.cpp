// MATX10's substitution: forward through the L parts, back through the U
// parts, on the float factor or on the double one.
#include "solver/matx10/matx10.h"

#include "solver/matx10/matx_layout.h"

namespace hydran {
namespace {

using namespace matx_detail;

// Forward substitution through the L parts (by pivot step), then back
// substitution through the U parts (by column); the pivot of each row and
// the step of each entry come from the analysis. X holds b by row on entry
// and x by column on return; W is indexed by pivot step.
template <typename Real>
void substitute(const FactorView& f, const LineTable& lines, int n, const Real* value, Real* W, Real* X) {
    const MatxInt* const pivot_at = lines.data.data() + (COL_TAIL - 1) * lines.leading_dimension;
    for (int k = 1; k <= n; ++k) {
        const int r = f.t(PIVOT_ROW, k);
        const int pivot = pivot_at[k];
        Real xr = X[r];
        for (int e = f.t(ROW_START, r); e < pivot; ++e) xr = xr - value[e] * W[f.step[e]];
        X[r] = xr;
        W[k] = xr / value[pivot];
    }
    for (int k = n; k >= 1; --k) {
        const int pivot = pivot_at[k];
        Real wk = W[k];
        for (int e = f.t(ROW_START, f.t(PIVOT_ROW, k + 1)) - 1; e > pivot; --e)
            wk = wk - value[e] * X[f.column[e]];
        W[k] = wk;
        X[f.t(COL_LIST, k)] = wk;
    }
}

}  // namespace

void matx_solve(const FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                std::span<float> x, int& solve_mode) {
    const int saved_mode = solve_mode;
    solve_mode = 0;
    if (!sizes_fit(store, lines, n) || !vector_fits(w, n) || !vector_fits(x, n)) return;
    if (!factor_valid(lines, n) || lines.at(COL_TAIL, n + 1) != 0) return;
    solve_mode = saved_mode;
    substitute<float>(FactorView(store, lines), lines, n, store.value.data(), w.data(), x.data());
}

bool matx_solve_wide(FactorStore& store, const LineTable& lines, int n, std::span<float> x) {
    if (!sizes_fit(store, lines, n) || !vector_fits(x, n) || !factor_valid(lines, n)) return false;
    if (store.wide_entries == 0 || store.wide_entries != matx_factor_entries(lines, n)) return false;
    double* const W = store.wide_work.data();
    double* const X = W + (n + 1);
    for (int i = 1; i <= n; ++i) X[i] = x[static_cast<std::size_t>(i)];
    substitute<double>(FactorView(store, lines), lines, n, store.wide_value.data(), W, X);
    for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(X[i]);
    return true;
}

int matx_factor_entries(const LineTable& lines, int n) {
    if (n < 1 || n + 1 > lines.leading_dimension || !factor_valid(lines, n)) return 0;
    return lines.at(ROW_START, n + 1) - 1;
}

}  // namespace hydran
