// The parts of MATX10's factor that its operations share: the columns of
// the line table, the checks of the sizes and of a valid factor, and plain
// pointers into a factor for the loops after the analysis. Internal to
// solver/matx10/.
#pragma once

#include <cstddef>
#include <limits>

#include "solver/matx10/matx10.h"

namespace hydran::matx_detail {

// Line table columns.
constexpr int ROW_START = 1;    // row starts / column heads / factor row starts
constexpr int PIVOT_ROW = 2;    // row heads / pivot row of each step
constexpr int COL_TAIL = 3;     // last prefix entry of each column (analysis)
constexpr int ROW_TAIL = 4;     // last prefix entry of each row (analysis)
constexpr int COL_BUCKET = 5;   // bucket ends of the column list / pivot step of a column
constexpr int ROW_BUCKET = 6;
constexpr int COL_COUNT = 7;
constexpr int ROW_COUNT = 8;
constexpr int COL_POS = 9;
constexpr int ROW_POS = 10;
constexpr int COL_LIST = 11;
constexpr int ROW_LIST = 12;
constexpr int SCRATCH = 13;     // column tails while building, pivot column rows later

constexpr int MAX_INT = std::numeric_limits<MatxInt>::max();

// Shortest run of consecutive pivot steps at the end of a U part that the
// refactorisation updates as a block.
constexpr int DENSE_TAIL = 8;

inline bool sizes_fit(const FactorStore& store, const LineTable& lines, int n) {
    const int m = lines.leading_dimension;
    return n >= 1 && n + 1 <= m && store.matrix_space >= 1 &&
           lines.real_work.size() >= 2 * static_cast<std::size_t>(m) + 1 &&
           lines.line_cost.size() >= 2 * static_cast<std::size_t>(m) + 1 &&
           lines.line_state.size() >= 2 * static_cast<std::size_t>(m) + 1 &&
           lines.count_change.size() >= 2 * static_cast<std::size_t>(m) + 1 &&
           lines.listed_cost.size() >= 2 * static_cast<std::size_t>(m) + 1 &&
           lines.step_work.size() >= 5 * static_cast<std::size_t>(m) &&
           store.matrix_space + m <= MAX_INT &&
           store.value.size() >= static_cast<std::size_t>(store.matrix_space) + 1 &&
           store.link.size() >= 2 * static_cast<std::size_t>(store.matrix_space) + 1 &&
           store.back_link.size() >= 2 * static_cast<std::size_t>(store.matrix_space) + 1 &&
           lines.data.size() >= static_cast<std::size_t>(LineTable::COLUMNS) * m + 1;
}

inline bool vector_fits(std::span<float> w, int n) { return w.size() >= static_cast<std::size_t>(n) + 1; }

inline bool factor_valid(const LineTable& lines, int n) { return lines.at(PIVOT_ROW, n + 1) == n + 1; }

// Plain pointers into a factor for the loops of the operations after the
// analysis, once the sizes have been checked (sizes_fit).
struct FactorView {
    const float* value;
    const MatxInt* column;  // column index of each factor entry
    const MatxInt* step;    // pivot step of each factor entry's column
    const MatxInt* tail;    // at each pivot: start of the dense tail of its U part
    const MatxInt* table;
    int ld;

    FactorView(const FactorStore& store, const LineTable& lines)
        : value(store.value.data()), column(store.link.data()),
          step(store.entry_row.data()), tail(store.entry_column.data()), table(lines.data.data()),
          ld(lines.leading_dimension) {}
    MatxInt t(int c, int i) const { return table[(c - 1) * ld + i]; }
};

}  // namespace hydran::matx_detail
