#include "solver/klu_solve.h"

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hydran {

namespace {

// A refactorisation on pivots chosen for earlier values is not trusted
// when its pivots spread over more orders of magnitude than this (KLU's
// cheap estimate, the smallest over the largest pivot): the solution would
// have lost most of its digits even in double precision. The caller's
// residual test judges every other solution.
constexpr double SMALLEST_RCOND = 1.0e-13;

}  // namespace

// The compressed rows of A are the compressed columns of its transpose:
// KLU factorises the transpose and solves with it transposed, so no copy
// of the pattern is turned round. Entries of one row that share a column
// (a pipe named twice in a row) are added into one.
struct KluSolver::Factors {
    int n = 0;
    // The pattern as given (1-based rows), to see whether a later system
    // keeps it.
    std::vector<int32_t> given_start, given_column;
    // The transpose in KLU's form (0-based) and, for every given entry,
    // the place of its value.
    std::vector<int> start, index, place;
    std::vector<double> value;
    bool merged = false;  // some given entries share a place
    // See maps_rows.
    bool lesser = false;
    std::vector<int> lesser_place;
    klu_common common{};
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric = nullptr;

    Factors() { klu_defaults(&common); }
    ~Factors() {
        free_numeric();
        if (symbolic) klu_free_symbolic(&symbolic, &common);
    }
    Factors(const Factors&) = delete;
    Factors& operator=(const Factors&) = delete;

    void free_numeric() {
        if (numeric) klu_free_numeric(&numeric, &common);
    }

    void take_pattern(int rows, std::span<const int32_t> row_start, std::span<const int32_t> column) {
        n = rows;
        const int first = row_start[1], end = row_start[std::size_t(n) + 1];
        given_start.assign(row_start.begin() + 1, row_start.begin() + n + 2);
        given_column.assign(column.begin() + first, column.begin() + end);
        start.assign(std::size_t(n) + 1, 0);
        index.clear();
        index.reserve(given_column.size());
        place.assign(given_column.size(), 0);
        // The last row that named each column, and where its entry went.
        std::vector<int> row_of(std::size_t(n) + 1, 0), at(std::size_t(n) + 1, 0);
        merged = false;
        for (int i = 1; i <= n; ++i) {
            for (int e = row_start[i]; e < row_start[std::size_t(i) + 1]; ++e) {
                const int c = column[std::size_t(e)];
                if (row_of[std::size_t(c)] == i) {
                    merged = true;
                } else {
                    row_of[std::size_t(c)] = i;
                    at[std::size_t(c)] = int(index.size());
                    index.push_back(c - 1);
                }
                place[std::size_t(e - first)] = at[std::size_t(c)];
            }
            start[std::size_t(i)] = int(index.size());
        }
        value.assign(index.size(), 0.0);
    }

    // Whether a system's rows are the held ones, or the held ones less some
    // entries (the junction-row entries of lines closed since): such a
    // system is the held one with zeros in those places, on the same
    // ordering. `lesser` is set for the second kind, with the place of
    // each of its entries in lesser_place.
    bool maps_rows(const SparseRows& a) {
        if (a.n != n) return false;
        lesser = false;
        const auto row = a.row_start.begin() + 1;
        const int a_first = a.row_start[1];
        if (std::equal(given_start.begin(), given_start.end(), row) &&
            std::equal(given_column.begin(), given_column.end(), a.column.begin() + a_first))
            return true;
        const int first = given_start[0];
        lesser_place.resize(std::size_t(a.row_start[std::size_t(n) + 1] - a_first));
        for (int i = 1; i <= n; ++i) {
            int k = given_start[std::size_t(i) - 1] - first;
            const int end = given_start[std::size_t(i)] - first;
            for (int e = a.row_start[std::size_t(i)]; e < a.row_start[std::size_t(i) + 1]; ++e) {
                const int c = a.column[std::size_t(e)];
                while (k < end && given_column[std::size_t(k)] != c) ++k;
                if (k == end) return false;
                lesser_place[std::size_t(e - a_first)] = place[std::size_t(k++)];
            }
        }
        lesser = true;
        return true;
    }

    // The values of the system last mapped by maps_rows.
    void take_mapped_values(const SparseRows& a) {
        if (!lesser) return take_values(a.value);
        const std::size_t first = std::size_t(a.row_start[1]);
        std::fill(value.begin(), value.end(), 0.0);
        for (std::size_t e = 0; e < lesser_place.size(); ++e)
            value[std::size_t(lesser_place[e])] += double(a.value[first + e]);
    }

    void take_values(std::span<const float> given) {
        const std::size_t first = std::size_t(given_start[0]);
        if (!merged) {
            for (std::size_t e = 0; e < place.size(); ++e) value[e] = double(given[first + e]);
            return;
        }
        std::fill(value.begin(), value.end(), 0.0);
        for (std::size_t e = 0; e < place.size(); ++e)
            value[std::size_t(place[e])] += double(given[first + e]);
    }

    bool factor() {
        free_numeric();
        numeric = klu_factor(start.data(), index.data(), value.data(), symbolic, &common);
        return numeric != nullptr;
    }

    // What a failure for memory asked for: the factors as the analysis
    // estimated them (values and row indices) or, before it, the pattern.
    std::size_t memory_needed() const {
        if (common.status != KLU_OUT_OF_MEMORY && common.status != KLU_TOO_LARGE) return 0;
        const double entries = symbolic ? symbolic->lnz + symbolic->unz + symbolic->nzoff
                                        : double(index.size()) + double(n);
        return std::size_t(entries * double(sizeof(double) + sizeof(int))) + 1;
    }
};

KluSolver::KluSolver() = default;
KluSolver::~KluSolver() = default;

bool KluSolver::available() { return true; }

// A pattern announced as changed may still be the held one, or the held
// one less the entries of lines that closed since (a check valve, a full
// tank's line): its ordering is then kept, and only the pivots are chosen
// anew. A pattern of more or other entries is ordered afresh and held.
SparseStatus KluSolver::analyse(const SparseRows& a) {
    if (factors_ && factors_->symbolic && factors_->maps_rows(a)) return factor_mapped(a);
    return analyse_afresh(a);
}

SparseStatus KluSolver::analyse_afresh(const SparseRows& a) {
    memory_needed_ = 0;
    ++tally_.analyses;
    factors_ = std::make_unique<Factors>();
    Factors& f = *factors_;
    f.take_pattern(a.n, a.row_start, a.column);
    f.symbolic = klu_analyze(a.n, f.start.data(), f.index.data(), &f.common);
    if (f.symbolic) {
        f.take_values(a.value);
        if (f.factor()) return SparseStatus::Done;
    }
    memory_needed_ = f.memory_needed();
    factors_.reset();
    return memory_needed_ ? SparseStatus::OutOfMemory : SparseStatus::Singular;
}

bool KluSolver::holds_pattern(const SparseRows& a) const {
    if (!factors_ || factors_->n != a.n) return false;
    const Factors& f = *factors_;
    if (!std::equal(f.given_start.begin(), f.given_start.end(), a.row_start.begin() + 1)) return false;
    return std::equal(f.given_column.begin(), f.given_column.end(), a.column.begin() + f.given_start[0]);
}

SparseStatus KluSolver::refactorise(const SparseRows& a) {
    if (!factors_ || !factors_->maps_rows(a)) return SparseStatus::PatternChanged;
    Factors& f = *factors_;
    if (!f.numeric) return SparseStatus::NoFactor;
    ++tally_.refactorisations;
    ++tally_.wide_refactorisations;
    f.take_mapped_values(a);
    if (!klu_refactor(f.start.data(), f.index.data(), f.value.data(), f.symbolic, f.numeric, &f.common))
        return SparseStatus::Unsound;
    const bool sound = klu_rcond(f.symbolic, f.numeric, &f.common) && f.common.rcond >= SMALLEST_RCOND;
    return sound ? SparseStatus::Done : SparseStatus::Unsound;
}

SparseStatus KluSolver::factorise(const SparseRows& a) {
    if (!factors_ || !factors_->symbolic || !factors_->maps_rows(a)) return analyse_afresh(a);
    return factor_mapped(a);
}

// New pivots on the held ordering for the system maps_rows last mapped.
// A system with zeros in the held places is factorised as it stands: its
// blocks are those of the held ordering, each nonsingular where the system
// is. Should one still fail, the system's own pattern is ordered.
SparseStatus KluSolver::factor_mapped(const SparseRows& a) {
    memory_needed_ = 0;
    ++tally_.analyses;
    Factors& f = *factors_;
    f.take_mapped_values(a);
    if (f.factor()) return SparseStatus::Done;
    memory_needed_ = f.memory_needed();
    if (memory_needed_) return SparseStatus::OutOfMemory;
    if (f.lesser) return analyse_afresh(a);
    return SparseStatus::Singular;
}

SparseStatus KluSolver::solve(std::span<double> x) {
    if (!factors_ || !factors_->numeric || x.size() < std::size_t(factors_->n) + 1) return SparseStatus::NoFactor;
    Factors& f = *factors_;
    return klu_tsolve(f.symbolic, f.numeric, f.n, 1, x.data() + 1, &f.common) ? SparseStatus::Done
                                                                              : SparseStatus::Singular;
}

int KluSolver::factor_entries() const {
    if (!factors_ || !factors_->numeric) return 0;
    const klu_numeric& numeric = *factors_->numeric;
    return numeric.lnz + numeric.unz - numeric.n + numeric.nzoff;
}

}  // namespace hydran
