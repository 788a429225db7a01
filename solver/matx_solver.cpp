#include "solver/matx_solver.h"

#include <algorithm>
#include <climits>
#include <new>

namespace hydran {

namespace {

constexpr float PIVOT_THRESHOLD = 0.25f;
constexpr int SOLVE_MODE = 2;

// The store an analysis starts with: grid networks of 1000 pipes fill
// about 21 entries per row. It grows when an analysis needs more.
constexpr int FACTOR_ENTRIES_PER_EQUATION = 40;

// A refactorisation keeps pivots chosen for the values of an earlier
// trial; where a float factor on them loses the solution, the same pivots
// in double precision usually keep it, at the price of one refactorisation
// instead of a new analysis.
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

// The largest store whose links (entry positions and end marks past it)
// still fit the solver's integers.
int largest_factor_space(int equations) { return INT_MAX / 2 - equations - 2; }

int first_factor_space(int equations) {
    const long long space = static_cast<long long>(FACTOR_ENTRIES_PER_EQUATION) * std::max(equations, 1);
    return static_cast<int>(std::min<long long>(space, largest_factor_space(equations)));
}

std::span<float> vector_of(ZeroedVector<float>& v, int n) { return std::span<float>(v.data(), std::size_t(n) + 1); }

}  // namespace

void matx_get_row(const SparseRows& a, std::span<float> wv, int i) {
    for (int e = a.row_start[std::size_t(i)]; e < a.row_start[std::size_t(i) + 1]; ++e)
        wv[std::size_t(a.column[std::size_t(e)])] = a.value[std::size_t(e)];
}

MatxSolver::MatxSolver(ZeroedMemory* memory)
    : memory_(memory), scratch_(ZeroedAllocator<float>(memory)), vector_(ZeroedAllocator<float>(memory)) {}

std::size_t MatxSolver::block_bytes(int equations) {
    // Each array rounded up for its alignment; the line table has one
    // column more than its systems.
    constexpr std::size_t slack = 64;
    const std::size_t rows = std::size_t(std::max(equations, 1)) + 1;
    const std::size_t space = std::size_t(FACTOR_ENTRIES_PER_EQUATION) * (rows - 1);
    const std::size_t store = (space + 1) * (sizeof(float) + 2 * sizeof(MatxInt)) +
                              2 * (2 * space + 1) * sizeof(MatxInt);
    const std::size_t lines = (LineTable::COLUMNS * rows + 1) * sizeof(MatxInt);
    const std::size_t line_summaries = (2 * rows + 1) * (sizeof(float) + 4 * sizeof(MatxInt));
    const std::size_t step_work = 5 * rows * sizeof(MatxInt);
    const std::size_t vectors = 2 * (rows + 1) * sizeof(float);
    return sizeof(MatxSolver) + store + lines + line_summaries + step_work + vectors + 16 * slack;
}

void MatxSolver::reserve(int equations, int entries) {
    // Room for the matrix itself and then some fill; more when an analysis
    // asks for it.
    if (equations > 0 && equations > lines_.max_equations()) lines_ = LineTable(equations, memory_);
    const int own = lines_.max_equations();
    const long long wanted = std::max<long long>(first_factor_space(own), 2LL * std::max(entries, 0));
    const int space = static_cast<int>(std::min<long long>(wanted, largest_factor_space(own)));
    if (store_.matrix_space < space) {
        store_ = FactorStore(0, memory_);  // the old store goes first
        store_ = FactorStore(space, memory_);
    }
    const std::size_t rows = std::size_t(std::max(own, 0)) + 2;
    if (scratch_.size() < rows) scratch_.resize(rows);
    if (vector_.size() < rows) vector_.resize(rows);
}

// The rows into the store (values, column indices, row starts in
// line-table column 1); false at an empty row, which no analysis takes.
bool MatxSolver::load(const SparseRows& a) {
    const int n = a.n;
    for (int i = 1; i <= n; ++i) {
        if (a.row_start[std::size_t(i) + 1] == a.row_start[std::size_t(i)]) return false;
        lines_.at(1, i) = a.row_start[std::size_t(i)];
    }
    lines_.at(1, n + 1) = a.row_start[std::size_t(n) + 1];
    for (int e = 1; e < a.row_start[std::size_t(n) + 1]; ++e) {
        store_.val(e) = a.value[std::size_t(e)];
        store_.column_link(e) = a.column[std::size_t(e)];
    }
    return true;
}

// Doubles the store after an analysis that ran out of room (its contents
// are lost: the matrix must be loaded again). False when it cannot grow
// further, or the memory for it is missing (memory_needed_ then says how
// much).
bool MatxSolver::grow_store() {
    const int largest = largest_factor_space(lines_.max_equations());
    const int space = store_.matrix_space;
    if (space >= largest) return false;
    const int grown = space > largest / 2 ? largest : 2 * space;
    try {
        store_ = FactorStore(0, memory_);  // the old store goes first
        store_ = FactorStore(grown, memory_);
    } catch (const std::bad_alloc&) {
        memory_needed_ = std::size_t(grown) * (sizeof(float) + 6 * sizeof(MatxInt));
        return false;
    }
    return true;
}

SparseStatus MatxSolver::analyse(const SparseRows& a) {
    n_ = a.n;
    wide_ = false;
    memory_needed_ = 0;
    if (a.n < 1 || a.n > lines_.max_equations() || !load(a)) return SparseStatus::Singular;
    float pivot_threshold = PIVOT_THRESHOLD;
    float factor_status = 0.0f;
    ++tally_.analyses;
    matx_analyse(store_, lines_, n_, factor_status, pivot_threshold);
    // The store grows as the fill of the network asks, and the analysis
    // starts again on the matrix as given.
    while (factor_status == MATX_FAILURE && store_.ran_out) {
        if (!grow_store()) return memory_needed_ ? SparseStatus::OutOfMemory : SparseStatus::Singular;
        load(a);
        pivot_threshold = PIVOT_THRESHOLD;
        matx_analyse(store_, lines_, n_, factor_status, pivot_threshold);
    }
    return factor_status == MATX_FAILURE ? SparseStatus::Singular : SparseStatus::Done;
}

SparseStatus MatxSolver::factorise(const SparseRows& a) { return analyse(a); }

void MatxSolver::refill(const SparseRows& a) {
    auto rows = [&a](int, std::span<float> wv, int i) { matx_get_row(a, wv, i); };
    matx_refill(store_, lines_, n_, vector_of(scratch_, n_), make_row_provider(rows));
}

SparseStatus MatxSolver::refactorise(const SparseRows& a) {
    if (a.n != n_ || matx_factor_entries(lines_, n_) == 0) return SparseStatus::NoFactor;
    ++tally_.refactorisations;
    if (wide_) {
        ++tally_.wide_refactorisations;
        return refactorise_double(a);
    }
    return refactorise_float(a);
}

// The rows go straight into the refactorisation; a row with an entry the
// stored pattern lacks takes the refill, as it always has.
SparseStatus MatxSolver::refactorise_float(const SparseRows& a) {
    float factor_status = 0.0f;
    if (!matx_refactor_rows(store_, lines_, n_, MatxRows{a.row_start, a.column, a.value}, factor_status)) {
        refill(a);
        matx_refactor(store_, lines_, n_, factor_status);
    }
    return factor_status == MATX_FAILURE ? SparseStatus::Unsound : SparseStatus::Done;
}

// The values are refilled: a float attempt overwrote them.
SparseStatus MatxSolver::refactorise_double(const SparseRows& a) {
    refill(a);
    store_.make_wide(matx_factor_entries(lines_, n_), n_);
    float factor_status = 0.0f;
    matx_refactor_wide(store_, lines_, n_, factor_status);
    return factor_status == MATX_FAILURE ? SparseStatus::Unsound : SparseStatus::Done;
}

SparseStatus MatxSolver::refactorise_wider(const SparseRows& a) {
    if (wide_ || a.n != n_ || matx_factor_entries(lines_, n_) <= WIDE_FACTOR_ENTRIES) return SparseStatus::NoFactor;
    wide_ = true;
    ++tally_.wide_refactorisations;
    return refactorise_double(a);
}

SparseStatus MatxSolver::solve(std::span<double> x) {
    if (n_ < 1 || x.size() < std::size_t(n_) + 1) return SparseStatus::NoFactor;
    const auto v = vector_of(vector_, n_);
    for (int i = 1; i <= n_; ++i) v[std::size_t(i)] = float(x[std::size_t(i)]);
    if (wide_) {
        if (!matx_solve_wide(store_, lines_, n_, v)) return SparseStatus::NoFactor;
    } else {
        int solve_mode = SOLVE_MODE;
        matx_solve(store_, lines_, n_, vector_of(scratch_, n_), v, solve_mode);
        if (solve_mode != SOLVE_MODE) return SparseStatus::NoFactor;  // an invalid factor
    }
    for (int i = 1; i <= n_; ++i) x[std::size_t(i)] = double(v[std::size_t(i)]);
    return SparseStatus::Done;
}

void MatxSolver::hold_precision(std::span<double> x) const {
    for (int i = 1; i <= n_ && std::size_t(i) < x.size(); ++i) x[std::size_t(i)] = double(float(x[std::size_t(i)]));
}

int MatxSolver::factor_entries() const { return n_ >= 1 ? matx_factor_entries(lines_, n_) : 0; }

}  // namespace hydran
