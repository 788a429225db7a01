#include "solver/linear_solve.h"

#include <cmath>
#include <utility>

namespace hydran {

namespace {
// Line table element (column c, line i), columns and lines from 1.
int16_t& line_entry(SolverWork& w, int c, int i) {
    return w.line_table[static_cast<std::size_t>((c - 1) * LINE_TABLE_LINES + i)];
}
}  // namespace

int load_factor_store(const Model& m, SolverWork& w) {
    const int np = m.pipe_count;
    for (int i = 1; i <= np; ++i) {
        if (w.row_start[i + 1] == w.row_start[i]) return i;
        line_entry(w, 1, i) = w.row_start[i];
    }
    line_entry(w, 1, np + 1) = w.row_start[np + 1];
    for (int e = 1; e < w.row_start[np + 1]; ++e) {
        w.factor_value[e] = w.value[e];
        w.factor_link[e] = w.column[e];
    }
    return 0;
}

// Stand-in dense elimination until the sparse module is available.
bool solve_trial_system(const Model& m, SolverWork& w, bool) {
    static std::array<double, (MAXPIPE + 1) * (MAXPIPE + 1)> a;  // TEMPORARY
    const int n = m.pipe_count;
    auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r * (MAXPIPE + 1) + c)]; };
    static std::array<float, MAXPIPE + 2> row;
    for (int i = 1; i <= n; ++i) {
        row.fill(0.0f);
        matx_get_row(w, n, row.data(), i);
        for (int j = 1; j <= n; ++j) at(i, j) = row[j];
        at(i, 0) = w.solve_vector[i];
    }
    for (int k = 1; k <= n; ++k) {
        int piv = k;
        for (int i = k + 1; i <= n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(piv, k))) piv = i;
        if (at(piv, k) == 0.0) return false;
        for (int j = 0; j <= n; ++j) std::swap(at(k, j), at(piv, j));
        for (int i = k + 1; i <= n; ++i) {
            double f = at(i, k) / at(k, k);
            if (f == 0.0) continue;
            for (int j = k; j <= n; ++j) at(i, j) -= f * at(k, j);
            at(i, 0) -= f * at(k, 0);
        }
    }
    for (int k = n; k >= 1; --k) {
        double s = at(k, 0);
        for (int j = k + 1; j <= n; ++j) s -= at(k, j) * w.solve_vector[j];
        w.solve_vector[k] = static_cast<float>(s / at(k, k));
    }
    return true;
}

}  // namespace hydran
