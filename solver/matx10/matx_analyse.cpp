// MATX10's analysis: the Markowitz pivot search with threshold pivoting
// over count-bucketed line lists, the elimination that builds the fill-in
// pattern and computes the factor, and the compaction of the factor rows
// into pivot order.
#include "solver/matx10/matx10.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "solver/matx10/matx_layout.h"

namespace hydran {
namespace {

using namespace matx_detail;

constexpr MatxInt NO_COST = std::numeric_limits<MatxInt>::min();
constexpr MatxInt NONE_ELIGIBLE = MAX_INT;
// Longest line whose loss of count is followed by forgetting every line it
// crosses (see Analysis::forget_changed_lines).
constexpr int WALKED_LINE = 32;

// Markowitz costs: (count - 1) * (count - 1) of lines of up to N entries.
using Cost = std::int64_t;
constexpr Cost NO_CANDIDATE = std::numeric_limits<Cost>::max();

// One side of the doubly linked structure: the columns or the rows.
struct Side {
    int link_offset;  // 0 for column links, matrix_space for row links
    int head, tail, bucket, count, pos, list;
    int summary;      // 0 for columns, M for rows (LineTable::line_state, ...)
    const MatxInt* owner;  // the line of every entry on this side
};

// A line's summary is kept while its cost in LineTable::line_cost is not
// NO_COST (its largest magnitude is then in real_work), so that the search
// tells a line it may pass over by that one number, and forgetting a
// summary is one store. LineTable::line_state marks the pivot lines, whose
// summaries are never kept.
enum : MatxInt {
    OPEN = 0,     // not yet a pivot line
    PIVOTAL = 1,  // the line has been a pivot line
};

// The working view of one analysis.
class Analysis {
public:
    Analysis(FactorStore& store, LineTable& lines, int n, float threshold)
        : st_(store), lt_(lines), n_(n), space_(store.matrix_space), u_(threshold),
          cols_{0, ROW_START, COL_TAIL, COL_BUCKET, COL_COUNT, COL_POS, COL_LIST, 0,
                store.entry_column.data()},
          rows_{store.matrix_space, PIVOT_ROW, ROW_TAIL, ROW_BUCKET, ROW_COUNT, ROW_POS,
                ROW_LIST, lines.leading_dimension, store.entry_row.data()} {}

    bool run() {
        initialise_lines();
        if (!build_chains()) return false;
        sort_lists(cols_);
        sort_lists(rows_);
        for (int i = 1; i <= n_ + 1; ++i) step_work_[i] = 0;
        for (int i = 1; i <= n_ + 1; ++i) {
            count_change_[cols_.summary + i] = 0;
            count_change_[rows_.summary + i] = 0;
            line_state_[cols_.summary + i] = OPEN;
            line_state_[rows_.summary + i] = OPEN;
            line_cost_[cols_.summary + i] = NO_COST;
            line_cost_[rows_.summary + i] = NO_COST;
            listed_cost_[cols_.summary + i] = NO_COST;
            listed_cost_[rows_.summary + i] = NO_COST;
        }
        for (int k = 1; k <= n_; ++k) {
            int pivot = 0, prow = 0, pcol = 0;
            if (!search_pivot(k, pivot, prow, pcol)) return false;
            line_state_[rows_.summary + prow] = PIVOTAL;
            line_state_[cols_.summary + pcol] = PIVOTAL;
            set_cost(rows_, prow, NO_COST);
            set_cost(cols_, pcol, NO_COST);
            const int below = eliminate(prow, pcol);
            if (!update(pivot, prow, below)) return false;
            forget_changed_lines(prow, pcol);
        }
        return compact();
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
    MatxInt* back_link_ = st_.back_link.data();
    float* line_max_ = lt_.real_work.data();
    MatxInt* line_cost_ = lt_.line_cost.data();
    MatxInt* listed_cost_ = lt_.listed_cost.data();
    MatxInt* line_state_ = lt_.line_state.data();
    MatxInt* count_change_ = lt_.count_change.data();
    MatxInt* step_work_ = lt_.step_work.data();
    int n_, space_;
    float u_;
    Side cols_, rows_;
    int next_free_ = 0;  // next free entry position for fill-in
    // Steps in which a column (drift_[0]) or a row (drift_[1]) lost count
    // without the lines crossing it being forgotten (see forget_changed_lines).
    int drift_[2] = {0, 0};

    // The analysis runs on plain pointers: every index it forms is a line
    // 1..N+1, an entry 1..matrix_space (checked when the chains are built
    // and before each fill-in) or an end mark, which is never used as an
    // index.
    MatxInt& t(int c, int i) { return table_[(c - 1) * ld_ + i]; }
    float& v(int e) { return value_[e]; }
    MatxInt& lnk(const Side& s, int e) { return link_[s.link_offset + e]; }
    // The entry before e in its chain (0 at the head).
    MatxInt& back(const Side& s, int e) { return back_link_[s.link_offset + e]; }
    bool is_entry(int x) const { return x >= 1 && x <= space_; }
    // Along the active part of a chain every link is positive: an entry,
    // or the end mark past the last one.
    bool active(int x) const { return x <= space_; }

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
                back(cols_, x) = static_cast<MatxInt>(tail);
                back(rows_, x) = static_cast<MatxInt>(x > b ? x - 1 : 0);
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
        std::swap(listed_cost_[s.summary + p], listed_cost_[s.summary + q]);
    }

    // Count c -> c-1: swap with the first line of bucket c, which then
    // becomes the last line of bucket c-1.
    void decrement(const Side& s, int line) {
        const int c = t(s.count, line);
        const int first = t(s.bucket, c) + 1;
        swap_positions(s, t(s.pos, line), first);
        t(s.bucket, c) = static_cast<MatxInt>(first);
        t(s.count, line) = static_cast<MatxInt>(c - 1);
        --count_change_[s.summary + line];
    }

    // Count c -> c+1: swap with the last line of bucket c, which then
    // becomes the first line of bucket c+1.
    void increment(const Side& s, int line) {
        const int c = t(s.count, line);
        const int last = t(s.bucket, c + 1);
        swap_positions(s, t(s.pos, line), last);
        t(s.bucket, c + 1) = static_cast<MatxInt>(last - 1);
        t(s.count, line) = static_cast<MatxInt>(c + 1);
        ++count_change_[s.summary + line];
    }

    // A kept summary holds the line's largest magnitude exactly and, in
    // LineTable::line_cost, the smallest count of a line crossing one of
    // its eligible entries plus the drift of the crossing side when it was
    // taken (NONE_ELIGIBLE when no entry passes the threshold): enough to
    // pass over a line that cannot improve the best (a line that may is
    // walked entry by entry as before). It stays while the line's own
    // entries (removed, filled in, new values) and count are unchanged;
    // every such change of a step happens on the lines of the pivot row's
    // and the pivot column's entries, so those lines are forgotten after
    // the step. A crossing line may lose count meanwhile. A short one is
    // walked and the lines it crosses forgotten. A long one is not (on
    // densely filled systems that walk would cost more than the whole
    // elimination): instead its side's drift grows by one for the step.
    // A line other than the pivot lines loses at most one entry per step
    // (the one in the pivot row or column; fill-in only adds), so the kept
    // count less the drift since is a floor of the crossing counts. Pivot
    // lines are never kept.
    void set_cost(const Side& s, int line, MatxInt cost) {
        line_cost_[s.summary + line] = cost;
        listed_cost_[s.summary + t(s.pos, line)] = cost;
    }
    void forget(const Side& s, int line) { set_cost(s, line, NO_COST); }
    // Returns true when the line lost count and was too long to walk.
    bool forget_line_and_crossings(const Side& s, const Side& cross, int line, int pivot_line) {
        const int i = s.summary + line;
        forget(s, line);
        const int change = count_change_[i];
        count_change_[i] = 0;
        if (change >= 0 || line == pivot_line) return false;
        if (t(s.count, line) > WALKED_LINE) return true;
        for (int e = first_active(s, line); active(e); e = lnk(s, e)) forget(cross, line_of(cross, e));
        return false;
    }
    void forget_changed_lines(int prow, int pcol) {
        bool drifted = false;
        for (int x = first_active(rows_, prow); active(x); x = lnk(rows_, x))
            drifted |= forget_line_and_crossings(cols_, rows_, line_of(cols_, x), pcol);
        if (drifted) ++drift_of(cols_);
        drifted = false;
        for (int x = first_active(cols_, pcol); active(x); x = lnk(cols_, x))
            drifted |= forget_line_and_crossings(rows_, cols_, line_of(rows_, x), prow);
        if (drifted) ++drift_of(rows_);
    }
    int& drift_of(const Side& s) { return drift_[s.summary == 0 ? 0 : 1]; }
    int drift_of(const Side& s) const { return drift_[s.summary == 0 ? 0 : 1]; }

    // The lowest Markowitz cost a line of `count` entries can offer by its
    // kept floor of the crossing counts.
    Cost kept_cost(const Side& cross, MatxInt kept, int count) const {
        if (kept == NONE_ELIGIBLE) return NO_CANDIDATE;
        const Cost fewest = std::max<Cost>(Cost(kept) - drift_of(cross), 1);
        return (fewest - 1) * (count - 1);
    }
    // The smallest kept value for which a line of `count` entries offers
    // nothing below `best` (best >= 1).
    Cost passable_from(const Side& cross, Cost best, int count) const {
        if (count <= 1) return NONE_ELIGIBLE;
        const Cost need = drift_of(cross) + 1 + (best + count - 2) / (count - 1);
        return std::min<Cost>(need, NONE_ELIGIBLE);
    }

    // The largest magnitude among a line's active entries (0 when it has
    // none or all are zero), the smallest Markowitz cost of an entry that
    // passes the threshold (NO_CANDIDATE when none does) and the smallest
    // count of a line crossing such an entry.
    void summarise(const Side& s, const Side& cross, int line, int count, float& amax, Cost& lowest,
                   int& fewest) {
        amax = 0.0f;
        for (int e = first_active(s, line); active(e); e = lnk(s, e)) {
            const float a = std::abs(v(e));
            if (a > amax) amax = a;
        }
        lowest = NO_CANDIDATE;
        fewest = NONE_ELIGIBLE;
        if (amax == 0.0f) return;
        const float limit = u_ * amax;
        for (int e = first_active(s, line); active(e); e = lnk(s, e)) {
            const float a = std::abs(v(e));
            if (a < limit || a == 0.0f) continue;
            const int crossing = t(cross.count, line_of(cross, e));
            if (crossing < fewest) fewest = crossing;
        }
        if (fewest != NONE_ELIGIBLE) lowest = Cost(fewest - 1) * (count - 1);
    }

    // The summary of a line, kept from step to step while it holds. Pivot
    // lines and lines without active entries by count are summarised
    // afresh each time.
    void line_summary(const Side& s, const Side& cross, int line, int count, float& amax, Cost& lowest) {
        const int i = s.summary + line;
        if (line_cost_[i] != NO_COST) {
            amax = line_max_[i];
            lowest = kept_cost(cross, line_cost_[i], count);
            return;
        }
        int fewest = NONE_ELIGIBLE;
        summarise(s, cross, line, count, amax, lowest, fewest);
        if (line_state_[i] != PIVOTAL && count >= 1) {
            line_max_[i] = amax;
            keep(s, cross, line, fewest);
        }
    }
    void keep(const Side& s, const Side& cross, int line, int fewest) {
        set_cost(s, line, fewest == NONE_ELIGIBLE ? NONE_ELIGIBLE : static_cast<MatxInt>(fewest + drift_of(cross)));
    }

    // The first place from p up to last whose line's kept cost is below
    // `passable` (last + 1 when none is): eight places at a time while
    // none of them is (vector extensions), then place by place.
    int first_unpassable(const Side& s, int p, int last, MatxInt passable) const {
        typedef MatxInt Int4 __attribute__((vector_size(16)));
        const MatxInt* const key = listed_cost_ + s.summary;
        const Int4 floor = {passable, passable, passable, passable};
        for (; p + 8 <= last + 1; p += 8) {
            Int4 low, high;
            std::memcpy(&low, key + p, sizeof low);
            std::memcpy(&high, key + p + 4, sizeof high);
            const Int4 below = (low < floor) | (high < floor);
            std::uint64_t lanes[2];
            std::memcpy(lanes, &below, sizeof lanes);
            if ((lanes[0] | lanes[1]) != 0) break;
        }
        while (p <= last && key[p] >= passable) ++p;
        return p;
    }

    // The line an entry belongs to. The chains end in marks that carry it;
    // the analysis keeps it per entry as well, which saves the walk.
    int line_of(const Side& s, int e) { return s.owner[e]; }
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
    // The entry before e is known from its back link.
    void move_to_prefix(const Side& s, int line, int e) {
        const int tail = t(s.tail, line);
        MatxInt& front = tail != 0 ? lnk(s, tail) : t(s.head, line);
        const int first = front;
        const int after = lnk(s, e);
        int rest = after;  // first active entry once e has left
        if (first != e) {
            const int before = back(s, e);
            lnk(s, before) = static_cast<MatxInt>(after);
            if (is_entry(after)) back(s, after) = static_cast<MatxInt>(before);
            rest = first;
        }
        front = static_cast<MatxInt>(-e);
        lnk(s, e) = static_cast<MatxInt>(rest);
        back(s, e) = static_cast<MatxInt>(tail);
        if (is_entry(rest)) back(s, rest) = static_cast<MatxInt>(e);
        t(s.tail, line) = static_cast<MatxInt>(e);
    }

    // Markowitz search over the count lists, columns before rows of the
    // same count. Bounded by the ends of the lists.
    bool search_pivot(int k, int& pivot, int& prow, int& pcol) {
        Cost best = Cost(n_) * n_;
        int pc = k, pr = k;
        pivot = 0;
        while (pc <= n_ && pr <= n_) {
            const int col = t(COL_LIST, pc), row = t(ROW_LIST, pr);
            const int cc = t(COL_COUNT, col), cr = t(ROW_COUNT, row);
            const Cost bound = Cost(cc - 1) * (cr - 1);
            if (bound >= best) break;
            const bool by_column = cr >= cc;
            const Side& s = by_column ? cols_ : rows_;
            const Side& cross = by_column ? rows_ : cols_;
            const int count = by_column ? cc : cr;
            int& p = by_column ? pc : pr;
            // The lines of this count on this side follow one another
            // under the same bound: those whose kept summary shows no
            // entry cheaper than the best so far are passed over at once.
            if (count >= 1) {
                const int last = t(s.bucket, count + 1);
                p = first_unpassable(s, p, last, static_cast<MatxInt>(passable_from(cross, best, count)));
                if (p > last) continue;
            }
            const int line = t(s.list, p++);
            float amax = 0.0f;
            Cost lowest = NO_CANDIDATE;
            line_summary(s, cross, line, count, amax, lowest);
            if (amax == 0.0f) return false;
            // No entry of the line costs less than the best so far: the
            // walk below would take none of them.
            if (lowest >= best) continue;
            const float limit = u_ * amax;
            bool done = false;
            int fewest = NONE_ELIGIBLE;
            if (by_column) {
                done = search_column(line, count, limit, bound, best, pivot, prow, pcol, fewest);
            } else {
                for (int e = first_active(s, line); active(e); e = lnk(s, e)) {
                    const float a = std::abs(v(e));
                    if (a < limit || a == 0.0f) continue;
                    const int other = line_of(cross, e);
                    const int crossing = t(cross.count, other);
                    if (crossing < fewest) fewest = crossing;
                    const Cost cost = Cost(crossing - 1) * (count - 1);
                    if (cost < best) {
                        best = cost;
                        pivot = e;
                        prow = line;
                        pcol = other;
                        if (bound >= best) {
                            done = true;
                            break;
                        }
                    }
                }
            }
            if (done) break;
            // The whole line was costed: its kept floor becomes exact again.
            if (line_cost_[s.summary + line] != NO_COST) keep(s, cross, line, fewest);
        }
        return pivot != 0;
    }

    // The candidate of a column, as a walk in ascending row order would
    // take it: each eligible entry cheaper than the best so far becomes
    // the candidate, and the walk stops at the first whose cost is within
    // the pass's bound. That is the lowest row among the entries within
    // the bound if there is one (returns true), else the cheapest entry
    // and among equals the lowest row. A column's entries are in no
    // particular order, so both are found in one pass. `fewest`: the
    // smallest crossing count of an eligible entry when the whole column
    // was costed.
    bool search_column(int col, int count, float limit, Cost bound, Cost& best, int& pivot, int& prow, int& pcol,
                       int& fewest) {
        int within = 0, within_row = MAX_INT;        // lowest row within the bound
        int cheapest = 0, cheapest_row = MAX_INT;    // cheapest entry, lowest row
        Cost cheapest_cost = best;
        fewest = NONE_ELIGIBLE;
        for (int e = first_active(cols_, col); active(e); e = lnk(cols_, e)) {
            const float a = std::abs(v(e));
            if (a < limit || a == 0.0f) continue;
            const int r = line_of(rows_, e);
            const int crossing = t(ROW_COUNT, r);
            if (crossing < fewest) fewest = crossing;
            const Cost cost = Cost(crossing - 1) * (count - 1);
            if (cost <= bound && r < within_row) {
                within = e;
                within_row = r;
            }
            if (cost < cheapest_cost || (cost == cheapest_cost && cheapest != 0 && r < cheapest_row)) {
                cheapest = e;
                cheapest_row = r;
                cheapest_cost = cost;
            }
        }
        if (within != 0) {
            best = Cost(t(ROW_COUNT, within_row) - 1) * (count - 1);
            pivot = within;
            prow = within_row;
            pcol = col;
            return true;
        }
        if (cheapest != 0) {
            best = cheapest_cost;
            pivot = cheapest;
            prow = cheapest_row;
            pcol = col;
        }
        return false;
    }

    // Removes the pivot row and column from the active part. The rows of
    // the pivot column's active part are left in SCRATCH (their entries,
    // by ascending row); their number is returned.
    int eliminate(int prow, int pcol) {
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
        // The eliminated prefix of the pivot column: rows pivoted before,
        // whose counts are 0 already.
        const int first = first_active(cols_, pcol);
        int x = std::abs(static_cast<int>(t(ROW_START, pcol)));
        while (is_entry(x) && x != first) {
            const int next = std::abs(static_cast<int>(lnk(cols_, x)));
            move_to_prefix(rows_, line_of(rows_, x), x);
            x = next;
        }
        // The active part, in ascending row order: a column keeps its
        // entries in no particular order (fill-in joins at the front), and
        // the count lists must see the rows' changes in that order.
        int below = 0;
        for (int e = first; active(e); e = lnk(cols_, e)) t(SCRATCH, ++below) = static_cast<MatxInt>(e);
        MatxInt* const rows = &t(SCRATCH, 1);
        std::sort(rows, rows + below, [this](MatxInt a, MatxInt b) { return entry_row_[a] < entry_row_[b]; });
        for (int idx = 1; idx <= below; ++idx) {
            const int e = t(SCRATCH, idx);
            const int r = line_of(rows_, e);
            move_to_prefix(rows_, r, e);
            if (t(ROW_COUNT, r) > 0) {
                decrement(rows_, r);
                decrement(cols_, pcol);
            }
        }
        return below;
    }

    // Scales the pivot row and updates the active part, creating fill-in:
    // row by row of the pivot column (the `below` entries in SCRATCH), the
    // row's active entries in the pivot row's columns are found through
    // the columns' places in the pivot row, and every column the row
    // lacks gets a fill-in entry. Each value gets the same single update
    // as by columns. A fill-in entry joins its row at the front of the
    // active entries (newest first) and its column at the front too, after
    // those of the same step, so that the column's fill-in of a step
    // stands in ascending row order; the counts then grow column by column
    // of the pivot row, row by row, as they would have along the columns.
    bool update(int pivot, int prow, int below) {
        MatxInt* const place = step_work_;             // place of each column in the pivot row
        MatxInt* const member = place + ld_;           // pivot row entry at each place
        MatxInt* const seen = member + ld_;            // last row that holds the place's column
        MatxInt* const newest = seen + ld_;            // last fill-in entry of the place this step
        MatxInt* const added = newest + ld_;           // fill-in entries of the place this step
        const float pv = v(pivot);
        int width = 0;
        for (int f = first_active(rows_, prow); active(f); f = lnk(rows_, f)) {
            v(f) = v(f) / pv;
            ++width;
            place[line_of(cols_, f)] = static_cast<MatxInt>(width);
            member[width] = static_cast<MatxInt>(f);
            seen[width] = 0;
            newest[width] = 0;
            added[width] = 0;
        }
        for (int idx = 1; idx <= below; ++idx) {
            const int ec = t(SCRATCH, idx);
            const int r = line_of(rows_, ec);
            const float m = v(ec);
            for (int g = first_active(rows_, r); active(g); g = lnk(rows_, g)) {
                const int at = place[line_of(cols_, g)];
                if (at == 0) continue;
                v(g) = v(g) - v(member[at]) * m;
                seen[at] = static_cast<MatxInt>(r);
            }
            for (int at = 1; at <= width; ++at) {
                if (seen[at] == r) continue;
                if (next_free_ > space_) {
                    st_.ran_out = true;
                    return clear_places(prow);
                }
                const int fill = next_free_++;
                const int j = line_of(cols_, member[at]);
                set_lines(fill, r, j);
                v(fill) = 0.0f;
                v(fill) = v(fill) - v(member[at]) * m;
                join_front(rows_, r, fill, 0);
                join_front(cols_, j, fill, newest[at]);
                newest[at] = static_cast<MatxInt>(fill);
                ++added[at];
            }
        }
        for (int at = 1; at <= width; ++at) {
            const int j = line_of(cols_, member[at]);
            int e = first_active(cols_, j);
            for (int k = 0; k < added[at]; ++k, e = lnk(cols_, e)) {
                increment(rows_, line_of(rows_, e));
                increment(cols_, j);
            }
        }
        clear_places(prow);
        return true;
    }
    bool clear_places(int prow) {
        for (int f = first_active(rows_, prow); active(f); f = lnk(rows_, f)) step_work_[line_of(cols_, f)] = 0;
        return false;
    }

    // Links new entry e into the line's active part: after `after` (an
    // active entry), or at the front when after is 0.
    void join_front(const Side& s, int line, int e, int after) {
        if (after == 0) {
            const int tail = t(s.tail, line);
            MatxInt& front = tail != 0 ? lnk(s, tail) : t(s.head, line);
            const int old_first = front;
            lnk(s, e) = static_cast<MatxInt>(old_first);
            back(s, e) = static_cast<MatxInt>(tail);
            if (is_entry(old_first)) back(s, old_first) = static_cast<MatxInt>(e);
            front = static_cast<MatxInt>(e);
            return;
        }
        const int next = lnk(s, after);
        lnk(s, e) = static_cast<MatxInt>(next);
        back(s, e) = static_cast<MatxInt>(after);
        if (is_entry(next)) back(s, next) = static_cast<MatxInt>(e);
        lnk(s, after) = static_cast<MatxInt>(e);
    }

    // Column links become column indices; the rows are laid out
    // contiguously in pivot order by an in-place cycle permutation.
    bool compact() {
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
        // The pivot step of every entry's column, and where each pivot
        // sits in its row: a factor row holds its entries in pivot step
        // order, so its L part ends at the pivot and its U part follows.
        for (int e = 1; e <= entries; ++e) entry_row_[e] = t(COL_BUCKET, lnk(cols_, e));
        for (int k = 1; k <= n_; ++k) {
            int e = t(ROW_START, t(PIVOT_ROW, k));
            const int end = t(ROW_START, t(PIVOT_ROW, k + 1));
            while (e < end && entry_row_[e] != k) ++e;
            if (e == end) return false;  // cannot happen after n pivots; kept as a guard
            t(COL_TAIL, k) = static_cast<MatxInt>(e);
        }
        mark_dense_tails();
        return true;
    }

    // Where the dense tail of each U part starts: its last entries whose
    // pivot steps follow one another without a gap, when there are at
    // least DENSE_TAIL of them (else one past the row). Kept in the slot
    // of the pivot entry; the refactorisation updates such a tail as a
    // block. In the factors of looped networks most of the updates fall
    // into the dense tails.
    void mark_dense_tails() {
        MatxInt* const tail = entry_column_;
        for (int k = 1; k <= n_; ++k) {
            const int pivot = t(COL_TAIL, k);
            const int end = t(ROW_START, t(PIVOT_ROW, k + 1));
            int e = end - 1;
            while (e - 1 > pivot && entry_row_[e - 1] == entry_row_[e] - 1) --e;
            tail[pivot] = static_cast<MatxInt>(end - e >= DENSE_TAIL ? e : end);
        }
    }
};

}  // namespace

void matx_analyse(FactorStore& store, LineTable& lines, int n, float& factor_status,
                  float& pivot_threshold) {
    float u = pivot_threshold;
    if (!(u >= 1.0E-6f)) u = 1.0E-6f;
    if (u > 1.0f) u = 1.0f;
    pivot_threshold = u;
    factor_status = MATX_FAILURE;
    store.ran_out = false;
    store.wide_entries = 0;
    if (!sizes_fit(store, lines, n)) return;
    Analysis analysis(store, lines, n, u);
    if (!analysis.run()) {
        lines.at(PIVOT_ROW, n + 1) = 0;
        return;
    }
    factor_status = MATX_SUCCESS;
}

}  // namespace hydran
