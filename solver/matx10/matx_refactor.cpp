// MATX10's refactorisation: the numeric factor of refilled values on the
// stored pivot sequence, in single precision in place or in double beside
// the store.
#include "solver/matx10/matx10.h"

#include <cstring>
#include <type_traits>

#include "solver/matx10/matx_layout.h"

namespace hydran {
namespace {

using namespace matx_detail;

// target[i] -= m * source[i], i = 0..length-1, eight or four elements at a time
// (vector extensions: SSE on x86-64, NEON on ARM, a loop elsewhere).
void subtract_block(float* target, const float* source, float m, int length) {
    typedef float Float4 __attribute__((vector_size(16)));
    const Float4 factor = {m, m, m, m};
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        Float4 t0, t1, v0, v1;
        std::memcpy(&t0, target + i, sizeof t0);
        std::memcpy(&t1, target + i + 4, sizeof t1);
        std::memcpy(&v0, source + i, sizeof v0);
        std::memcpy(&v1, source + i + 4, sizeof v1);
        t0 = t0 - factor * v0;
        t1 = t1 - factor * v1;
        std::memcpy(target + i, &t0, sizeof t0);
        std::memcpy(target + i + 4, &t1, sizeof t1);
    }
    for (; i + 4 <= length; i += 4) {
        Float4 t, v;
        std::memcpy(&t, target + i, sizeof t);
        std::memcpy(&v, source + i, sizeof v);
        t = t - factor * v;
        std::memcpy(target + i, &t, sizeof t);
    }
    for (; i < length; ++i) target[i] = target[i] - m * source[i];
}

// row[step] -= m * value[u] for the U entries of pivot step p, row indexed
// by pivot step: entry by entry up to the dense tail, then the tail as a
// block. Each element gets the same product and difference in the same
// order either way (no contraction into fused operations), so the result
// is the same to the bit. False when the tail would leave the row: the
// stored pattern is damaged. `value` holds the factor values (float, or
// the double factors).
template <typename Real>
bool subtract_pivot_row(const FactorView& f, const Real* value, Real* row, int n, int p) {
    const int pivot = f.t(COL_TAIL, p);
    const int end = f.t(ROW_START, f.t(PIVOT_ROW, p + 1));
    const int tail = f.tail[pivot];
    if (tail <= pivot || tail > end) return false;
    const Real m = row[p];
    // The steps of a U part differ, so its updates are independent of one
    // another.
#pragma GCC unroll 4
    for (int u = pivot + 1; u < tail; ++u) {
        Real& target = row[f.step[u]];
        target = target - m * value[u];
    }
    if (tail == end) return true;
    const int first_step = f.step[tail];
    if (first_step + (end - tail) - 1 > n) return false;
    if constexpr (std::is_same_v<Real, float>) {
        subtract_block(row + first_step, value + tail, m, end - tail);
    } else {
        Real* const target = row + first_step;
        const Real* const source = value + tail;
        for (int i = 0; i < end - tail; ++i) target[i] = target[i] - m * source[i];
    }
    return true;
}

// The numeric factorisation on the stored pattern, row by row in pivot
// order: each row's pattern is checked and the row gathered by pivot step
// into `row` as it is (gather.entry(k, g, step, column, row) for each of its
// factor entries, then gather.rest(k, r, row) for the row r of step k,
// false ending the factorisation), updated by the U parts of the pivot
// rows its L entries name, and stored into `out`; its U part is then
// divided by the pivot. In float `out` is the store's own values (the
// refactorisation in place), in double the double factors.
template <typename Real, typename Gather>
bool refactor_rows(const FactorView& f, LineTable& lines, int n, int space, Real* out, Real* row, Gather& gather) {
    MatxInt* const pivot_at = &lines.at(COL_TAIL, 0);
    const MatxInt* const column_step = &lines.at(COL_BUCKET, 0);
    for (int k = 1; k <= n; ++k) {
        const int r = f.t(PIVOT_ROW, k), next = f.t(PIVOT_ROW, k + 1);
        if (r < 1 || r > n || next < 1 || next > n + 1) return false;
        const int begin = f.t(ROW_START, r);
        const int end = f.t(ROW_START, next);
        if (begin < 1 || end <= begin || end - 1 > space) return false;
        int previous = 0, pivot = 0;
        for (int g = begin; g < end; ++g) {
            const int c = f.column[g];
            if (static_cast<unsigned>(c - 1) >= static_cast<unsigned>(n)) return false;
            const int step = f.step[g];
            if ((step != column_step[c]) | (step <= previous)) return false;
            if (step == k) pivot = g;
            previous = step;
            gather.entry(k, g, step, c, row);
        }
        if (pivot == 0) return false;
        if (!gather.rest(k, r, row)) return false;
        for (int e = begin; e < pivot; ++e)
            if (!subtract_pivot_row<Real>(f, out, row, n, f.step[e])) return false;
        for (int g = begin; g < end; ++g) out[g] = row[f.step[g]];
        const Real pv = out[pivot];
        if (pv == Real(0)) return false;
        pivot_at[k] = static_cast<MatxInt>(pivot);
        for (int u = pivot + 1; u < end; ++u) out[u] = out[u] / pv;
    }
    return true;
}

// The gather from refilled values: `in` by factor entry.
struct GatherRefilled {
    const float* in;
    template <typename Real>
    void entry(int, int g, int step, int, Real* row) const {
        row[step] = in[g];
    }
    template <typename Real>
    bool rest(int, int, Real*) const {
        return true;
    }
};

// The gather from the rows themselves, as matx_refill would have placed
// them: the row's pattern cleared, then each entry of the row at its
// column's step. `marks` (n+1 entries, zero on the first row) tells the
// columns of the pattern of the row in hand; an entry in another column
// sets `outside` and ends the factorisation.
struct GatherFromRows {
    const MatxRows& a;
    int n;
    const MatxInt* column_step;
    MatxInt* marks;
    bool outside = false;

    void entry(int k, int, int step, int c, float* row) {
        row[step] = 0.0f;
        marks[c] = static_cast<MatxInt>(k);
    }
    bool rest(int k, int r, float* row) {
        const int first = a.row_start[static_cast<std::size_t>(r)];
        const int last = a.row_start[static_cast<std::size_t>(r) + 1];
        if (first < 1 || last < first || static_cast<std::size_t>(last) > a.column.size() ||
            static_cast<std::size_t>(last) > a.value.size()) {
            outside = true;
            return false;
        }
        for (int e = first; e < last; ++e) {
            const int c = a.column[static_cast<std::size_t>(e)];
            if (static_cast<unsigned>(c - 1) >= static_cast<unsigned>(n) || marks[c] != k) {
                outside = true;
                return false;
            }
            row[column_step[c]] = a.value[static_cast<std::size_t>(e)];
        }
        return true;
    }
};

}  // namespace

// Row by row in pivot order, each row is gathered by column into the
// table's real work, updated there by the U parts of the pivot rows its L
// entries name (the same operations on every value in the same order as
// an update in place), and stored back. Before a row is used its pattern
// is checked against the analysis: columns in range, every entry's pivot
// step that of its column, steps strictly ascending with one pivot. The
// analysis built the pattern closed under elimination, so every update
// then meets an entry of the row; a damaged pattern fails, and no index
// leaves its table. A failure marks the numeric factor unusable for
// matx_solve until the next successful refactorisation.
void matx_refactor(FactorStore& store, LineTable& lines, int n, float& factor_status) {
    factor_status = MATX_FAILURE;
    store.wide_entries = 0;
    if (!sizes_fit(store, lines, n)) return;
    lines.at(COL_TAIL, n + 1) = 0;
    if (!factor_valid(lines, n)) return;
    const FactorView f(store, lines);
    float* const value = store.value.data();
    GatherRefilled gather{value};
    if (!refactor_rows<float>(f, lines, n, store.matrix_space, value, lines.real_work.data(), gather)) {
        lines.at(COL_TAIL, n + 1) = 1;
        return;
    }
    factor_status = MATX_SUCCESS;
}

// The columns of the pattern of the row in hand are marked with its step
// in the analysis' step work, which nothing reads after the analysis.
bool matx_refactor_rows(FactorStore& store, LineTable& lines, int n, const MatxRows& a, float& factor_status) {
    factor_status = MATX_FAILURE;
    store.wide_entries = 0;
    if (!sizes_fit(store, lines, n)) return true;
    if (a.row_start.size() < static_cast<std::size_t>(n) + 2) return false;
    lines.at(COL_TAIL, n + 1) = 0;
    if (!factor_valid(lines, n)) return true;
    const FactorView f(store, lines);
    MatxInt* const marks = lines.step_work.data();
    for (int c = 1; c <= n; ++c) marks[c] = 0;
    GatherFromRows gather{a, n, &lines.at(COL_BUCKET, 0), marks};
    if (!refactor_rows<float>(f, lines, n, store.matrix_space, store.value.data(), lines.real_work.data(), gather)) {
        lines.at(COL_TAIL, n + 1) = 1;
        return !gather.outside;
    }
    factor_status = MATX_SUCCESS;
    return true;
}

void matx_refactor_wide(FactorStore& store, LineTable& lines, int n, float& factor_status) {
    factor_status = MATX_FAILURE;
    store.wide_entries = 0;
    if (!sizes_fit(store, lines, n) || !factor_valid(lines, n)) return;
    const int entries = matx_factor_entries(lines, n);
    if (store.wide_value.size() < static_cast<std::size_t>(entries) + 1 ||
        store.wide_work.size() < 2 * (static_cast<std::size_t>(n) + 1))
        return;
    const FactorView f(store, lines);
    GatherRefilled gather{store.value.data()};
    if (!refactor_rows<double>(f, lines, n, store.matrix_space, store.wide_value.data(), store.wide_work.data(),
                               gather))
        return;
    store.wide_entries = entries;
    // The store's values hold the refilled matrix, not a float factor.
    lines.at(COL_TAIL, n + 1) = 1;
    factor_status = MATX_SUCCESS;
}

}  // namespace hydran
