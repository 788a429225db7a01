// MATX10's refill: the values of a new matrix of the analysed pattern
// loaded into the factor positions, row by row in pivot order.
#include "solver/matx10/matx10.h"

#include "solver/matx10/matx_layout.h"

namespace hydran {

using namespace matx_detail;

void matx_refill(FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                 MatxRowProvider row_provider) {
    if (!sizes_fit(store, lines, n) || !vector_fits(w, n) || !factor_valid(lines, n)) return;
    for (int i = 1; i <= n; ++i) w[static_cast<std::size_t>(i)] = 0.0f;
    const FactorView f(store, lines);
    float* const value = store.value.data();
    float* const slots = w.data();
    for (int k = 1; k <= n; ++k) {
        const int r = f.t(PIVOT_ROW, k);
        row_provider(n, w, r);
        const int end = f.t(ROW_START, f.t(PIVOT_ROW, k + 1));
        for (int e = f.t(ROW_START, r); e < end; ++e) {
            const int c = f.column[e];
            if (c < 1 || c > n) continue;  // a damaged pattern: the refactorisation fails on it
            value[e] = slots[c];
            slots[c] = 0.0f;
        }
    }
}

}  // namespace hydran
