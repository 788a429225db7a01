// The sparse LU as it stood before its analysis kept line summaries and its
// refactorisation and substitution ran on precomputed pivot steps: kept
// unchanged (apart from its namespace) so that tests can show the faster
// code chooses the same pivots and produces the same factors and solutions
// bit for bit.
#include "tests/solver/matx10/reference_matx10.h"

#include <cstdlib>
#include <limits>

namespace hydran::matx10_reference {
namespace {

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

// One side of the doubly linked structure: the columns or the rows.
struct Side {
    int link_offset;  // 0 for column links, matrix_space for row links
    int head, tail, bucket, count, pos, list;
};

// The working view of one analysis.
class Analysis {
public:
    Analysis(FactorStore& store, LineTable& lines, int n, float threshold)
        : st_(store), lt_(lines), n_(n), space_(store.matrix_space), u_(threshold),
          cols_{0, ROW_START, COL_TAIL, COL_BUCKET, COL_COUNT, COL_POS, COL_LIST},
          rows_{store.matrix_space, PIVOT_ROW, ROW_TAIL, ROW_BUCKET, ROW_COUNT, ROW_POS,
                ROW_LIST} {}

    bool run() {
        initialise_lines();
        if (!build_chains()) return false;
        sort_lists(cols_);
        sort_lists(rows_);
        for (int k = 1; k <= n_; ++k) {
            int pivot = 0, prow = 0, pcol = 0;
            if (!search_pivot(k, pivot, prow, pcol)) return false;
            eliminate(pivot, prow, pcol);
            if (!update(pivot, prow, pcol)) return false;
        }
        compact();
        return true;
    }

private:
    FactorStore& st_;
    LineTable& lt_;
    MatxInt* table_ = lt_.data.data();
    int ld_ = lt_.leading_dimension;
    float* value_ = st_.value.data();
    MatxInt* link_ = st_.link.data();
    MatxInt* entry_row_ = st_.entry_row.data();
    MatxInt* entry_column_ = st_.entry_column.data();
    int n_, space_;
    float u_;
    Side cols_, rows_;
    int next_free_ = 0;  // next free entry position for fill-in

    // The analysis runs on plain pointers: every index it forms is a line
    // 1..N+1, an entry 1..matrix_space (checked when the chains are built
    // and before each fill-in) or an end mark, which is never used as an
    // index.
    MatxInt& t(int c, int i) { return table_[(c - 1) * ld_ + i]; }
    float& v(int e) { return value_[e]; }
    MatxInt& lnk(const Side& s, int e) { return link_[s.link_offset + e]; }
    bool is_entry(int x) const { return x >= 1 && x <= space_; }

    void initialise_lines() {
        for (int i = 1; i <= n_ + 1; ++i) {
            t(PIVOT_ROW, i) = t(ROW_START, i);
            for (int c = 3; c <= 9; ++c) t(c, i) = 0;
            t(SCRATCH, i) = 0;
        }
        t(COL_LIST, n_ + 1) = static_cast<MatxInt>(n_ + 1);
        t(ROW_LIST, n_ + 1) = static_cast<MatxInt>(n_ + 1);
    }

    // Threads every entry into its column chain (ascending row order) and
    // its row chain; checks that rows are non-empty and strictly increasing.
    bool build_chains() {
        for (int j = 1; j <= n_; ++j) t(ROW_START, j) = static_cast<MatxInt>(space_ + j);
        const int first = t(PIVOT_ROW, 1);
        const int end = t(PIVOT_ROW, n_ + 1);
        if (first < 1 || end - 1 > space_) return false;
        for (int i = 1; i <= n_; ++i) {
            const int b = t(PIVOT_ROW, i), e = t(PIVOT_ROW, i + 1);
            if (b < first || e > end || e <= b) return false;
            int previous = 0;
            for (int x = b; x < e; ++x) {
                const int j = lnk(cols_, x);
                if (j <= previous || j > n_) return false;
                previous = j;
                const int tail = t(SCRATCH, j);
                if (tail == 0) t(ROW_START, j) = static_cast<MatxInt>(x);
                else lnk(cols_, tail) = static_cast<MatxInt>(x);
                lnk(cols_, x) = static_cast<MatxInt>(space_ + j);
                set_lines(x, i, j);
                t(SCRATCH, j) = static_cast<MatxInt>(x);
                ++t(COL_COUNT, j);
                lnk(rows_, x) = static_cast<MatxInt>(x + 1 < e ? x + 1 : space_ + i);
            }
            t(ROW_COUNT, i) = static_cast<MatxInt>(e - b);
        }
        next_free_ = end;
        return true;
    }

    // Counting sort of the lines by count, ascending, stable in line order.
    void sort_lists(const Side& s) {
        for (int i = 1; i <= n_; ++i) ++t(s.bucket, t(s.count, i) + 1);
        for (int c = 2; c <= n_ + 1; ++c) t(s.bucket, c) = static_cast<MatxInt>(t(s.bucket, c) + t(s.bucket, c - 1));
        for (int i = n_; i >= 1; --i) {
            MatxInt& end = t(s.bucket, t(s.count, i) + 1);
            t(s.list, end) = static_cast<MatxInt>(i);
            t(s.pos, i) = end;
            --end;
        }
        // Each entry now holds the end of the bucket below; shift back.
        for (int c = 1; c <= n_; ++c) t(s.bucket, c) = t(s.bucket, c + 1);
        t(s.bucket, n_ + 1) = static_cast<MatxInt>(n_);
    }

    void swap_positions(const Side& s, int p, int q) {
        const int a = t(s.list, p), b = t(s.list, q);
        t(s.list, p) = static_cast<MatxInt>(b);
        t(s.list, q) = static_cast<MatxInt>(a);
        t(s.pos, a) = static_cast<MatxInt>(q);
        t(s.pos, b) = static_cast<MatxInt>(p);
    }

    // Count c -> c-1: swap with the first line of bucket c, which then
    // becomes the last line of bucket c-1.
    void decrement(const Side& s, int line) {
        const int c = t(s.count, line);
        const int first = t(s.bucket, c) + 1;
        swap_positions(s, t(s.pos, line), first);
        t(s.bucket, c) = static_cast<MatxInt>(first);
        t(s.count, line) = static_cast<MatxInt>(c - 1);
    }

    // Count c -> c+1: swap with the last line of bucket c, which then
    // becomes the first line of bucket c+1.
    void increment(const Side& s, int line) {
        const int c = t(s.count, line);
        const int last = t(s.bucket, c + 1);
        swap_positions(s, t(s.pos, line), last);
        t(s.bucket, c + 1) = static_cast<MatxInt>(last - 1);
        t(s.count, line) = static_cast<MatxInt>(c + 1);
    }

    // The line an entry belongs to. The chains end in marks that carry it;
    // the analysis keeps it per entry as well, which saves the walk.
    int line_of(const Side& s, int e) {
        return s.link_offset == 0 ? entry_column_[e] : entry_row_[e];
    }
    void set_lines(int e, int row, int column) {
        entry_row_[e] = static_cast<MatxInt>(row);
        entry_column_[e] = static_cast<MatxInt>(column);
    }

    int first_active(const Side& s, int line) {
        const int tail = t(s.tail, line);
        return tail != 0 ? lnk(s, tail) : t(s.head, line);
    }

    // Moves active entry e of the line to the end of the line's eliminated
    // prefix; prefix links are negated, the last one links to the first
    // active entry.
    void move_to_prefix(const Side& s, int line, int e) {
        const int tail = t(s.tail, line);
        MatxInt& front = tail != 0 ? lnk(s, tail) : t(s.head, line);
        const int first = front;
        const int after = lnk(s, e);
        int rest = after;  // first active entry once e has left
        if (first != e) {
            int x = first;
            while (lnk(s, x) != e) x = lnk(s, x);
            lnk(s, x) = static_cast<MatxInt>(after);
            rest = first;
        }
        front = static_cast<MatxInt>(-e);
        lnk(s, e) = static_cast<MatxInt>(rest);
        t(s.tail, line) = static_cast<MatxInt>(e);
    }

    // Markowitz search over the count lists, columns before rows of the
    // same count. Bounded by the ends of the lists.
    bool search_pivot(int k, int& pivot, int& prow, int& pcol) {
        int best = n_ * n_;
        int pc = k, pr = k;
        pivot = 0;
        while (pc <= n_ && pr <= n_) {
            const int col = t(COL_LIST, pc), row = t(ROW_LIST, pr);
            const int cc = t(COL_COUNT, col), cr = t(ROW_COUNT, row);
            const int bound = (cc - 1) * (cr - 1);
            if (bound >= best) break;
            const bool by_column = cr >= cc;
            const Side& s = by_column ? cols_ : rows_;
            const Side& cross = by_column ? rows_ : cols_;
            const int line = by_column ? col : row;
            const int count = by_column ? cc : cr;
            if (by_column) ++pc;
            else ++pr;
            float amax = 0.0f;
            for (int e = first_active(s, line); is_entry(e); e = lnk(s, e)) {
                const float a = std::abs(v(e));
                if (a > amax) amax = a;
            }
            if (amax == 0.0f) return false;
            const float limit = u_ * amax;
            bool done = false;
            for (int e = first_active(s, line); is_entry(e); e = lnk(s, e)) {
                const float a = std::abs(v(e));
                if (a < limit || a == 0.0f) continue;
                const int other = line_of(cross, e);
                const int cost = (t(cross.count, other) - 1) * (count - 1);
                if (cost < best) {
                    best = cost;
                    pivot = e;
                    prow = by_column ? other : line;
                    pcol = by_column ? line : other;
                    if (bound >= best) {
                        done = true;
                        break;
                    }
                }
            }
            if (done) break;
        }
        return pivot != 0;
    }

    // Removes the pivot row and column from the active part.
    void eliminate(int /*pivot*/, int prow, int pcol) {
        for (int x = std::abs(static_cast<int>(t(PIVOT_ROW, prow))); is_entry(x);) {
            const int next = std::abs(static_cast<int>(lnk(rows_, x)));
            const int j = line_of(cols_, x);
            move_to_prefix(cols_, j, x);
            if (t(COL_COUNT, j) > 0) {
                decrement(cols_, j);
                decrement(rows_, prow);
            }
            x = next;
        }
        for (int x = std::abs(static_cast<int>(t(ROW_START, pcol))); is_entry(x);) {
            const int next = std::abs(static_cast<int>(lnk(cols_, x)));
            const int r = line_of(rows_, x);
            move_to_prefix(rows_, r, x);
            if (t(ROW_COUNT, r) > 0) {
                decrement(rows_, r);
                decrement(cols_, pcol);
            }
            x = next;
        }
    }

    int row_or_end(int e) { return is_entry(e) ? line_of(rows_, e) : std::numeric_limits<int>::max(); }

    // Scales the pivot row and updates the active part, creating fill-in.
    bool update(int pivot, int prow, int pcol) {
        int below = 0;  // rows of the active part of the pivot column, ascending
        for (int e = first_active(cols_, pcol); is_entry(e); e = lnk(cols_, e))
            t(SCRATCH, ++below) = static_cast<MatxInt>(line_of(rows_, e));
        const float pv = v(pivot);
        for (int f = first_active(rows_, prow); is_entry(f); f = lnk(rows_, f)) {
            v(f) = v(f) / pv;
            const int j = line_of(cols_, f);
            int pred = t(COL_TAIL, j);  // f itself: the pivot row entry of column j
            int g = lnk(cols_, pred);
            int rg = row_or_end(g);
            int ec = first_active(cols_, pcol);
            for (int idx = 1; idx <= below; ++idx, ec = lnk(cols_, ec)) {
                const int r = t(SCRATCH, idx);
                while (rg < r) {
                    pred = g;
                    g = lnk(cols_, g);
                    rg = row_or_end(g);
                }
                if (rg == r) {
                    v(g) = v(g) - v(f) * v(ec);
                    continue;
                }
                if (next_free_ > space_) return false;
                const int fill = next_free_++;
                set_lines(fill, r, j);
                v(fill) = 0.0f;
                v(fill) = v(fill) - v(f) * v(ec);
                lnk(cols_, pred) = static_cast<MatxInt>(fill);
                lnk(cols_, fill) = static_cast<MatxInt>(g);
                pred = fill;
                const int rtail = t(ROW_TAIL, r);
                MatxInt& front = rtail != 0 ? lnk(rows_, rtail) : t(PIVOT_ROW, r);
                lnk(rows_, fill) = front;
                front = static_cast<MatxInt>(fill);
                increment(rows_, r);
                increment(cols_, j);
            }
        }
        return true;
    }

    // Column links become column indices; the rows are laid out
    // contiguously in pivot order by an in-place cycle permutation.
    void compact() {
        for (int j = 1; j <= n_; ++j) {
            int x = -t(ROW_START, j);
            for (;;) {
                const int next = lnk(cols_, x);
                lnk(cols_, x) = static_cast<MatxInt>(j);
                if (next > 0) break;  // end mark
                x = -next;
            }
        }
        int position = 1;
        for (int k = 1; k <= n_; ++k) {
            const int r = t(ROW_LIST, k);
            t(ROW_START, r) = static_cast<MatxInt>(position);
            int x = -t(PIVOT_ROW, r);
            for (;;) {
                const int next = lnk(rows_, x);
                lnk(rows_, x) = static_cast<MatxInt>(position++);
                if (next > 0) break;
                x = -next;
            }
        }
        const int entries = position - 1;
        for (int e = 1; e <= entries; ++e) {
            while (lnk(rows_, e) != e) {
                const int d = lnk(rows_, e);
                std::swap(v(e), v(d));
                std::swap(lnk(cols_, e), lnk(cols_, d));
                std::swap(lnk(rows_, e), lnk(rows_, d));
            }
        }
        t(ROW_START, n_ + 1) = static_cast<MatxInt>(entries + 1);
        for (int k = 1; k <= n_; ++k) {
            t(PIVOT_ROW, k) = t(ROW_LIST, k);
            t(COL_BUCKET, k) = t(COL_POS, k);
        }
        t(PIVOT_ROW, n_ + 1) = static_cast<MatxInt>(n_ + 1);
        t(COL_TAIL, n_ + 1) = 0;
    }
};

bool sizes_fit(const FactorStore& store, const LineTable& lines, int n) {
    const int m = lines.leading_dimension;
    return n >= 1 && n + 1 <= m && store.matrix_space >= 1 &&
           store.matrix_space + m <= MAX_INT &&
           store.value.size() >= static_cast<std::size_t>(store.matrix_space) + 1 &&
           store.link.size() >= 2 * static_cast<std::size_t>(store.matrix_space) + 1 &&
           lines.data.size() >= static_cast<std::size_t>(LineTable::COLUMNS) * m + 1;
}

bool vector_fits(std::span<float> w, int n) { return w.size() >= static_cast<std::size_t>(n) + 1; }

bool factor_valid(const LineTable& lines, int n) { return lines.at(PIVOT_ROW, n + 1) == n + 1; }

}  // namespace

void matx_analyse(FactorStore& store, LineTable& lines, int n, float& factor_status,
                  float& pivot_threshold) {
    float u = pivot_threshold;
    if (!(u >= 1.0E-6f)) u = 1.0E-6f;
    if (u > 1.0f) u = 1.0f;
    pivot_threshold = u;
    factor_status = MATX_FAILURE;
    if (!sizes_fit(store, lines, n)) return;
    Analysis analysis(store, lines, n, u);
    if (!analysis.run()) {
        lines.at(PIVOT_ROW, n + 1) = 0;
        return;
    }
    factor_status = MATX_SUCCESS;
}

void matx_refill(FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                 MatxRowProvider row_provider) {
    if (!sizes_fit(store, lines, n) || !vector_fits(w, n) || !factor_valid(lines, n)) return;
    for (int i = 1; i <= n; ++i) w[static_cast<std::size_t>(i)] = 0.0f;
    for (int k = 1; k <= n; ++k) {
        const int r = lines.at(PIVOT_ROW, k);
        row_provider(n, w, r);
        const int end = lines.at(ROW_START, lines.at(PIVOT_ROW, k + 1));
        for (int e = lines.at(ROW_START, r); e < end; ++e) {
            float& slot = w[static_cast<std::size_t>(store.column_link(e))];
            store.val(e) = slot;
            slot = 0.0f;
        }
    }
}

void matx_refactor(FactorStore& store, LineTable& lines, int n, float& factor_status) {
    factor_status = MATX_FAILURE;
    if (!sizes_fit(store, lines, n)) return;
    lines.at(COL_TAIL, n + 1) = 0;
    if (!factor_valid(lines, n)) return;
    for (int i = 1; i <= n; ++i) {
        lines.at(COL_TAIL, i) = 0;
        lines.at(ROW_TAIL, i) = 0;
    }
    // Column 3 keeps the pivot position of each finished step; column 4
    // maps each column of the row in hand to its position in the row, which
    // finds the entry that an update meets in one step instead of a scan
    // along the row (same entries, same arithmetic). A failure marks the
    // numeric factor unusable for matx_solve until the next successful
    // refactorisation.
    auto fail = [&] { lines.at(COL_TAIL, n + 1) = 1; };
    for (int k = 1; k <= n; ++k) {
        const int r = lines.at(PIVOT_ROW, k);
        const int begin = lines.at(ROW_START, r);
        const int end = lines.at(ROW_START, lines.at(PIVOT_ROW, k + 1));
        if (begin < 1 || end <= begin || end - 1 > store.matrix_space) return fail();
        for (int g = begin; g < end; ++g) {
            const int c = store.column_link(g);
            if (c < 1 || c > n) return fail();
            lines.at(ROW_TAIL, c) = static_cast<MatxInt>(g);
        }
        // The innermost loop runs on plain pointers: every index in it was
        // checked when its row was laid out (columns here, pivot rows in
        // their own step), and a position outside this row fails the test.
        float* const value = store.value.data();
        const MatxInt* const column = store.link.data();
        const MatxInt* const position = &lines.at(ROW_TAIL, 0);
        int e = begin;
        for (; e < end; ++e) {
            const int p = lines.at(COL_BUCKET, store.column_link(e));
            if (p >= k) break;
            const float m = store.val(e);
            const int pend = lines.at(ROW_START, lines.at(PIVOT_ROW, p + 1));
            for (int f = lines.at(COL_TAIL, p) + 1; f < pend; ++f) {
                const int g = position[column[f]];
                if (g <= e) return fail();  // not in this row after e: pattern changed
                value[g] = value[g] - m * value[f];
            }
        }
        for (int g = begin; g < end; ++g) lines.at(ROW_TAIL, store.column_link(g)) = 0;
        if (e >= end || lines.at(COL_BUCKET, store.column_link(e)) != k) return fail();
        const float pivot = store.val(e);
        if (pivot == 0.0f) return fail();
        lines.at(COL_TAIL, k) = static_cast<MatxInt>(e);
        for (int f = e + 1; f < end; ++f) store.val(f) = store.val(f) / pivot;
    }
    factor_status = MATX_SUCCESS;
}

void matx_solve(const FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                std::span<float> x, int& solve_mode) {
    const int saved_mode = solve_mode;
    solve_mode = 0;
    if (!sizes_fit(store, lines, n) || !vector_fits(w, n) || !vector_fits(x, n)) return;
    if (!factor_valid(lines, n) || lines.at(COL_TAIL, n + 1) != 0) return;
    solve_mode = saved_mode;
    auto X = [&](int i) -> float& { return x[static_cast<std::size_t>(i)]; };
    auto W = [&](int i) -> float& { return w[static_cast<std::size_t>(i)]; };
    for (int k = 1; k <= n; ++k) {
        const int r = lines.at(PIVOT_ROW, k);
        const int end = lines.at(ROW_START, lines.at(PIVOT_ROW, k + 1));
        int e = lines.at(ROW_START, r);
        for (; e < end; ++e) {
            const int step = lines.at(COL_BUCKET, store.column_link(e));
            if (step >= k) break;
            X(r) = X(r) - store.val(e) * W(step);
        }
        W(k) = X(r) / store.val(e);
    }
    for (int k = n; k >= 1; --k) {
        const int end = lines.at(ROW_START, lines.at(PIVOT_ROW, k + 1));
        for (int e = end - 1; lines.at(COL_BUCKET, store.column_link(e)) > k; --e)
            W(k) = W(k) - store.val(e) * X(store.column_link(e));
        X(lines.at(COL_LIST, k)) = W(k);
    }
}

int matx_factor_entries(const LineTable& lines, int n) {
    if (n < 1 || n + 1 > lines.leading_dimension || !factor_valid(lines, n)) return 0;
    return lines.at(ROW_START, n + 1) - 1;
}

}  // namespace hydran::matx10_reference
