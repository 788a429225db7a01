// MATX10: sparse LU solver for the linear system of each trial.
//
// The system is square and unsymmetric (junction continuity rows of +-1,
// loop rows of linearised element coefficients). `matx_analyse` chooses a
// Markowitz pivot sequence with threshold pivoting, builds the fill-in
// pattern and factorises; later trials on the same pattern only reload the
// values (`matx_refill`), factorise again on the stored pattern
// (`matx_refactor`) and substitute (`matx_solve`).
//
// Every index is 1-based, as everywhere in the program: element 0 of every
// array and vector below exists but is never used. Failure is reported
// through a real status of -1.0 (success 1.0E-6); nothing is printed, and no
// operation allocates memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "memory/zeroed_allocator.h"

namespace hydran {

// Integer type of the link array and of the line table. Links hold entry
// positions and end marks (matrix_space + line index), so matrix_space plus
// the line table's leading dimension must fit. The systems of 1000-pipe
// grid networks need about 21000 stored entries, beyond what 16-bit links
// can address in a doubled link array, hence 32 bits.
using MatxInt = int32_t;

constexpr float MATX_FAILURE = -1.0f;
constexpr float MATX_SUCCESS = 1.0E-6f;

// Entry store of the factorisation.
//   value[e], e = 1..matrix_space: entry values.
//   link[e], e = 1..matrix_space: column links (on entry to matx_analyse the
//     column index of each entry; afterwards the column index of each factor
//     entry).
//   link[matrix_space + e]: row links (work of the analysis).
//   The arrays start at zero and are touched only as far as the systems
//   of the run fill them.
struct FactorStore {
    ZeroedVector<float> value;
    ZeroedVector<MatxInt> link;
    int matrix_space = 0;
    // Work of the analysis: the row and column of every entry, so that an
    // entry's lines are known without walking its chains to the end marks.
    // After a successful analysis entry_row[e] holds the pivot step of the
    // column of factor entry e, which the refactorisation and the solve
    // look up for every entry.
    ZeroedVector<MatxInt> entry_row, entry_column;
    // Work of the analysis: back links beside the links (column chains,
    // then row chains), so that an entry leaves its chain in one step.
    ZeroedVector<MatxInt> back_link;
    // Set by an analysis that failed because the fill-in did not fit
    // matrix_space: the caller may grow the store and analyse again.
    bool ran_out = false;
    // The factor in double precision on the analysed pivots
    // (matx_refactor_wide), for systems whose values have moved so far
    // from those the pivots were chosen for that a float factor loses the
    // solution; its work vectors (2 * (N+1)). Empty until make_wide sizes
    // them. wide_entries: the entries the double factor holds, 0 when it
    // is not usable.
    std::vector<double> wide_value, wide_work;
    int wide_entries = 0;

    // The arrays come from `memory` when one is given (see ZeroedMemory).
    explicit FactorStore(int space, ZeroedMemory* memory = nullptr)
        : value(static_cast<std::size_t>(space) + 1, ZeroedAllocator<float>(memory)),
          link(2 * static_cast<std::size_t>(space) + 1, ZeroedAllocator<MatxInt>(memory)),
          matrix_space(space),
          entry_row(static_cast<std::size_t>(space) + 1, ZeroedAllocator<MatxInt>(memory)),
          entry_column(static_cast<std::size_t>(space) + 1, ZeroedAllocator<MatxInt>(memory)),
          back_link(2 * static_cast<std::size_t>(space) + 1, ZeroedAllocator<MatxInt>(memory)) {}

    // Sizes the double factor for a factor of `entries` entries of an n x n
    // system (allocates; the operations below never do).
    void make_wide(int entries, int n) {
        if (wide_value.size() < static_cast<std::size_t>(entries) + 1)
            wide_value.resize(static_cast<std::size_t>(entries) + 1);
        if (wide_work.size() < 2 * (static_cast<std::size_t>(n) + 1))
            wide_work.resize(2 * (static_cast<std::size_t>(n) + 1));
    }

    float& val(int e) { return value[static_cast<std::size_t>(e)]; }
    float val(int e) const { return value[static_cast<std::size_t>(e)]; }
    MatxInt& column_link(int e) { return link[static_cast<std::size_t>(e)]; }
    MatxInt column_link(int e) const { return link[static_cast<std::size_t>(e)]; }
    MatxInt& row_link(int e) { return link[static_cast<std::size_t>(matrix_space + e)]; }
};

// The 13-column line table: column c of line i is element (c-1)*M + i of
// one integer array. The leading dimension M is one more than the largest
// system, so that every column also holds the sentinel line N+1.
//   column 1: row starts on entry to matx_analyse (entry N+1 = one past the
//             last entry); afterwards start of factor row i, entry N+1 =
//             one past the last factor entry.
//   column 2: pivot row of step k; entry N+1 = N+1 marks a valid factor.
//   column 3: entry N+1 = 0 while the numeric factor is usable; entry k
//             the position of the pivot of step k in its factor row.
//   column 5: pivot step of column i.
//   column 11: columns in pivot order.  column 12: rows in pivot order.
// The other columns are work of the operations.
struct LineTable {
    static constexpr int COLUMNS = 13;
    ZeroedVector<MatxInt> data;
    int leading_dimension = 0;  // M
    // Work of the pivot search, columns then rows (line i of the rows is
    // element M + i): a summary of each line's active entries (their
    // largest magnitude in real_work, a lower bound of the Markowitz cost
    // of those that pass the threshold in line_cost, or a mark that none
    // is kept); line_state: which lines have been pivot lines;
    // count_change: how far each line's count moved in the step in hand.
    // After the analysis real_work holds the row in hand of a
    // refactorisation, by column.
    ZeroedVector<float> real_work;
    ZeroedVector<MatxInt> line_cost, line_state, count_change;
    // line_cost by the lines' places in the count lists (columns then
    // rows as above), so that the search passes over a run of lines of one
    // count in one sweep of memory.
    ZeroedVector<MatxInt> listed_cost;
    // Work of one elimination step of the analysis: the place of each
    // column in the pivot row (zero outside a step), and four vectors by
    // place (M entries each).
    ZeroedVector<MatxInt> step_work;

    explicit LineTable(int max_equations, ZeroedMemory* memory = nullptr)
        : data(static_cast<std::size_t>(COLUMNS) * (max_equations + 1) + 1,
               ZeroedAllocator<MatxInt>(memory)),
          leading_dimension(max_equations + 1),
          real_work(2 * static_cast<std::size_t>(max_equations + 1) + 1, ZeroedAllocator<float>(memory)),
          line_cost(real_work.size(), ZeroedAllocator<MatxInt>(memory)),
          line_state(real_work.size(), ZeroedAllocator<MatxInt>(memory)),
          count_change(real_work.size(), ZeroedAllocator<MatxInt>(memory)),
          listed_cost(real_work.size(), ZeroedAllocator<MatxInt>(memory)),
          step_work(5 * static_cast<std::size_t>(max_equations + 1), ZeroedAllocator<MatxInt>(memory)) {}

    int max_equations() const { return leading_dimension - 1; }
    MatxInt& at(int column, int line) {
        return data[static_cast<std::size_t>((column - 1) * leading_dimension + line)];
    }
    MatxInt at(int column, int line) const {
        return data[static_cast<std::size_t>((column - 1) * leading_dimension + line)];
    }
};

// Row provider called back by matx_refill: row_provider(n, w, i) stores
// every entry of row i of the current matrix into w at its column index
// (w[column] = value, w indexed 1..n). A non-owning function pointer plus
// context; the callee must not allocate.
struct MatxRowProvider {
    void (*function)(void* context, int n, std::span<float> w, int row) = nullptr;
    void* context = nullptr;

    void operator()(int n, std::span<float> w, int row) const { function(context, n, w, row); }
};

// Wraps any callable `void(int n, std::span<float> w, int row)` that lives
// at least as long as the provider.
template <typename F>
MatxRowProvider make_row_provider(F& callable) {
    return MatxRowProvider{
        [](void* context, int n, std::span<float> w, int row) {
            (*static_cast<F*>(context))(n, w, row);
        },
        &callable};
}

// Chooses the pivot sequence, builds the fill-in pattern and factorises.
// On entry store.value / store.link hold the n x n matrix in compressed rows
// (values and column indices, entries 1..), lines.at(1, i) the row starts
// (lines.at(1, n+1) = one past the last entry). pivot_threshold is clamped to
// [1.0E-6, 1.0] and written back. factor_status: -1.0 failure, 1.0E-6 success.
void matx_analyse(FactorStore& store, LineTable& lines, int n, float& factor_status,
                  float& pivot_threshold);

// Loads the values of a matrix with the analysed pattern into the factor
// positions, row by row in pivot order through row_provider; positions the
// new row lacks receive 0. w: work vector indexed 1..n (size >= n+1), left
// zero. Does nothing when the factor is not valid.
void matx_refill(FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                 MatxRowProvider row_provider);

// Numeric factorisation of the refilled values with the stored pivot
// sequence. factor_status: -1.0 on failure (invalid factor, pivot exactly
// 0, stored pattern damaged), 1.0E-6 on success.
void matx_refactor(FactorStore& store, LineTable& lines, int n, float& factor_status);

// A matrix by rows, 1-based: the entries of row i are row_start[i] ..
// row_start[i+1]-1 (row_start holds n+2 elements), with their columns and
// values.
struct MatxRows {
    std::span<const int32_t> row_start;
    std::span<const int32_t> column;
    std::span<const float> value;
};

// matx_refill from the rows of `a` and matx_refactor in one pass: each row
// takes its values from `a` where the refactorisation gathers it, so the
// status is theirs and a successful factor theirs bit for bit (after a
// failure the values are spent either way, and matx_solve refuses them).
// False when an entry of `a` lies outside the stored pattern of its row (a
// pattern that changed since the analysis): the values are spent, and the
// caller refills and refactorises, which treats such an entry as it
// always has.
bool matx_refactor_rows(FactorStore& store, LineTable& lines, int n, const MatxRows& a, float& factor_status);

// The same factorisation in double precision, into store.wide_value (sized
// by store.make_wide), from the refilled float values, on the same pivots.
// The float values are left as refilled, and matx_solve refuses them until
// the next matx_refactor; matx_solve_wide uses the double factor.
void matx_refactor_wide(FactorStore& store, LineTable& lines, int n, float& factor_status);

// Solves A x = b with the double factor (b and x as in matx_solve, rounded
// to float at the end). False, with x unchanged, when there is no usable
// double factor.
bool matx_solve_wide(FactorStore& store, const LineTable& lines, int n, std::span<float> x);

// Solves A x = b. On entry x[i] (i = 1..n) holds b by row index; on return
// x[j] holds the solution by column index. w: work vector indexed by pivot
// step (size >= n+1). solve_mode is set to 0 and restored when the factor
// is valid; with an invalid factor x is left unchanged.
void matx_solve(const FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                std::span<float> x, int& solve_mode);

// Number of stored factor entries (input entries plus fill-in) after a
// successful analysis; 0 when the factor is not valid.
int matx_factor_entries(const LineTable& lines, int n);

}  // namespace hydran
