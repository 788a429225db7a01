// The sparse solver against an independent dense LU in double precision,
// on random sparse matrices and on loop-flow systems of generated networks;
// failure statuses; pivot order and tie rules on small hand-made matrices.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <random>
#include <vector>

#include "solver/matx10/matx10.h"
#include "tests/support/matx10_systems.h"

// Counts every allocation of the test program, so that a test can show
// that the per-trial operations allocate nothing.
static long allocations = 0;

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace hydran;
using matx_test::from_rows;
using matx_test::Sparse;

constexpr int MAX_EQUATIONS = 1000;
// The store the program sizes for the largest networks (40 entries per
// equation: grids of 1000 pipes need about 21000).
constexpr int SPACE = 40 * MAX_EQUATIONS;

// Dense LU with partial pivoting in double; returns x with A x = b.
std::vector<double> dense_solve(const Sparse& a, std::vector<double> b) {
    const std::size_t n = static_cast<std::size_t>(a.n);
    std::vector<double> m(n * n, 0.0);
    for (int i = 1; i <= a.n; ++i)
        for (int e = a.start[static_cast<std::size_t>(i)]; e < a.start[static_cast<std::size_t>(i + 1)]; ++e)
            m[static_cast<std::size_t>(i - 1) * n + static_cast<std::size_t>(a.column[static_cast<std::size_t>(e)] - 1)] =
                a.value[static_cast<std::size_t>(e)];
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(m[i * n + k]) > std::abs(m[p * n + k])) p = i;
        if (p != k) {
            for (std::size_t j = 0; j < n; ++j) std::swap(m[k * n + j], m[p * n + j]);
            std::swap(b[k], b[p]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = m[i * n + k] / m[k * n + k];
            if (f == 0.0) continue;
            for (std::size_t j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= m[k * n + j] * x[j];
        x[k] = s / m[k * n + k];
    }
    return x;
}

// Numerical rank by Gaussian elimination with complete pivoting in double;
// entries below 1E-9 of the largest entry of the matrix count as zero.
int dense_rank(const Sparse& a) {
    const std::size_t n = static_cast<std::size_t>(a.n);
    std::vector<double> m(n * n, 0.0);
    double largest = 0.0;
    for (int i = 1; i <= a.n; ++i)
        for (int e = a.start[static_cast<std::size_t>(i)]; e < a.start[static_cast<std::size_t>(i + 1)]; ++e) {
            const double v = a.value[static_cast<std::size_t>(e)];
            m[static_cast<std::size_t>(i - 1) * n + static_cast<std::size_t>(a.column[static_cast<std::size_t>(e)] - 1)] = v;
            largest = std::max(largest, std::abs(v));
        }
    int rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pr = k, pc = k;
        for (std::size_t i = k; i < n; ++i)
            for (std::size_t j = k; j < n; ++j)
                if (std::abs(m[i * n + j]) > std::abs(m[pr * n + pc])) pr = i, pc = j;
        if (!(std::abs(m[pr * n + pc]) > 1e-9 * largest)) break;
        ++rank;
        for (std::size_t j = 0; j < n; ++j) std::swap(m[k * n + j], m[pr * n + j]);
        for (std::size_t i = 0; i < n; ++i) std::swap(m[i * n + k], m[i * n + pc]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = m[i * n + k] / m[k * n + k];
            for (std::size_t j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
        }
    }
    return rank;
}

// Random sparse matrix: a nonzero diagonal (made dominant or not) and
// `per_row` further entries in random columns.
Sparse random_matrix(int n, int per_row, bool dominant, std::mt19937& rng) {
    Sparse a;
    a.n = n;
    a.start.assign(static_cast<std::size_t>(n + 2), 0);
    a.column.push_back(0);
    a.value.push_back(0.0f);
    for (int i = 1; i <= n; ++i) {
        std::vector<int> cols = {i};
        for (int k = 0; k < per_row; ++k) cols.push_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        a.start[static_cast<std::size_t>(i)] = static_cast<int>(a.column.size());
        for (int c : cols) {
            float v = matx_test::uniform(rng, -1.0f, 1.0f);
            if (c == i) v = (v < 0 ? -1.0f : 1.0f) * (dominant ? static_cast<float>(per_row + 1) : 0.1f + std::abs(v));
            a.column.push_back(c);
            a.value.push_back(v);
        }
    }
    a.start[static_cast<std::size_t>(n + 1)] = static_cast<int>(a.column.size());
    return a;
}

// Same pattern, new values, as from one trial to the next: each entry
// changes by up to a quarter, the +-1 entries of the junction rows stay.
Sparse revalue(Sparse a, std::mt19937& rng) {
    for (std::size_t e = 1; e < a.value.size(); ++e)
        if (std::abs(a.value[e]) != 1.0f) a.value[e] *= matx_test::uniform(rng, 0.8f, 1.25f);
    return a;
}

// Badly scaled copy: row i scaled by 10^(k_i), column j by 10^(l_j), with
// k, l in [-2, 2].
Sparse badly_scaled(Sparse a, std::mt19937& rng) {
    std::vector<float> col(static_cast<std::size_t>(a.n + 1));
    for (auto& c : col) c = std::pow(10.0f, static_cast<float>(static_cast<int>(rng() % 5u) - 2));
    for (int i = 1; i <= a.n; ++i) {
        const float r = std::pow(10.0f, static_cast<float>(static_cast<int>(rng() % 5u) - 2));
        for (int e = a.start[static_cast<std::size_t>(i)]; e < a.start[static_cast<std::size_t>(i + 1)]; ++e)
            a.value[static_cast<std::size_t>(e)] *= r * col[static_cast<std::size_t>(a.column[static_cast<std::size_t>(e)])];
    }
    return a;
}

struct Solver {
    FactorStore store{SPACE};
    LineTable lines{MAX_EQUATIONS};
    std::vector<float> w = std::vector<float>(MAX_EQUATIONS + 1, 0.0f);
    std::vector<float> x = std::vector<float>(MAX_EQUATIONS + 1, 0.0f);
    float status = 0.0f;
    float threshold = 0.25f;
    int mode = 2;

    float analyse(const Sparse& a) {
        if (!matx_test::load(a, store, lines)) return -2.0f;
        matx_analyse(store, lines, a.n, status, threshold);
        return status;
    }
    float refill_refactor(const Sparse& a) {
        matx_test::SparseRows rows{&a};
        matx_refill(store, lines, a.n, w, make_row_provider(rows));
        matx_refactor(store, lines, a.n, status);
        return status;
    }
    std::vector<float> solve(int n, const std::vector<double>& b) {
        for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(b[static_cast<std::size_t>(i - 1)]);
        matx_solve(store, lines, n, w, x, mode);
        return std::vector<float>(x.begin() + 1, x.begin() + 1 + n);
    }
};

std::vector<double> random_rhs(int n, std::mt19937& rng) {
    std::vector<double> b(static_cast<std::size_t>(n));
    for (auto& v : b) v = matx_test::uniform(rng, -10.0f, 10.0f);
    return b;
}

// Backward error |A x - b| / (|A| |x| + |b|) in the max norm, in double.
double relative_residual(const Sparse& a, const std::vector<float>& x, const std::vector<double>& b) {
    double worst = 0.0;
    for (int i = 1; i <= a.n; ++i) {
        double r = -b[static_cast<std::size_t>(i - 1)], scale = std::abs(b[static_cast<std::size_t>(i - 1)]);
        for (int e = a.start[static_cast<std::size_t>(i)]; e < a.start[static_cast<std::size_t>(i + 1)]; ++e) {
            const double t = static_cast<double>(a.value[static_cast<std::size_t>(e)]) *
                             x[static_cast<std::size_t>(a.column[static_cast<std::size_t>(e)] - 1)];
            r += t;
            scale += std::abs(t);
        }
        worst = std::max(worst, std::abs(r) / scale);
    }
    return worst;
}

// Relative error of x against the double solution, in the max norm.
double relative_error(const std::vector<float>& x, const std::vector<double>& ref) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        num = std::max(num, std::abs(x[i] - ref[i]));
        den = std::max(den, std::abs(ref[i]));
    }
    return num / den;
}

struct AgreementCase {
    const char* name;
    int kind;
    int size;
    int extra;           // entries per row (random) or fixed grade nodes (networks)
    double error_limit;     // max-norm relative error against the dense solution
    double residual_limit;  // componentwise backward error; threshold pivoting
                            // at 0.25 in single precision lets elements grow
};
// Failure messages and test listings show the case by its name.
void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

enum Kind { RANDOM, DOMINANT, GRID_CELLS, PLANAR, BRANCHED, GRID_BFS, TRIANGLES, WIDE_COEFFICIENTS, BADLY_SCALED };

Sparse make_case(const AgreementCase& c, std::mt19937& rng) {
    using namespace matx_test;
    switch (c.kind) {
    case RANDOM: return random_matrix(c.size, c.extra, false, rng);
    case DOMINANT: return random_matrix(c.size, c.extra, true, rng);
    case GRID_CELLS: return loop_flow_system(grid_network(c.size, c.size, c.extra, true, rng), rng);
    case PLANAR: return loop_flow_system(planar_network(c.size, c.size * 5 / 3, c.extra, rng), rng);
    case BRANCHED: return loop_flow_system(branched_network(c.size, c.size / 20, c.extra, rng), rng);
    case GRID_BFS: return loop_flow_system(grid_network(c.size, c.size, c.extra, false, rng), rng);
    case TRIANGLES: return loop_flow_system(grid_network(c.size, c.size, c.extra, true, rng, true), rng);
    // Loop coefficients over six decades, as with nearly idle and heavily
    // loaded pipes in one network.
    case WIDE_COEFFICIENTS:
        return loop_flow_system(grid_network(c.size, c.size, c.extra, true, rng), rng, 1.0E-3f, 1.0E3f);
    default: return badly_scaled(random_matrix(c.size, 3, false, rng), rng);
    }
}

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

// The analysis, and a refill + refactorisation with new values on the same
// pattern, both agree with the dense solution; a refill with the analysed
// values reproduces the analysis' factor exactly (fill-in positions are
// reset to 0 by the refill).
TEST_P(Agreement, MatchesDenseLu) {
    const AgreementCase& c = GetParam();
    std::mt19937 rng(2024u + static_cast<unsigned>(c.size * 31 + c.kind));
    for (int repeat = 0; repeat < 3; ++repeat) {
        const Sparse a = make_case(c, rng);
        Solver s;
        ASSERT_EQ(s.analyse(a), MATX_SUCCESS) << "n=" << a.n;
        const auto b = random_rhs(a.n, rng);
        const auto x = s.solve(a.n, b);
        EXPECT_LT(relative_error(x, dense_solve(a, b)), c.error_limit);
        EXPECT_LT(relative_residual(a, x, b), c.residual_limit);
        EXPECT_EQ(s.mode, 2);

        ASSERT_EQ(s.refill_refactor(a), MATX_SUCCESS);
        EXPECT_EQ(s.solve(a.n, b), x);

        const Sparse a2 = revalue(a, rng);
        ASSERT_EQ(s.refill_refactor(a2), MATX_SUCCESS);
        const auto b2 = random_rhs(a.n, rng);
        const auto x2 = s.solve(a.n, b2);
        EXPECT_LT(relative_error(x2, dense_solve(a2, b2)), c.error_limit);
        EXPECT_LT(relative_residual(a2, x2, b2), c.residual_limit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, Agreement,
    ::testing::Values(AgreementCase{"tiny", RANDOM, 3, 1, 1e-4, 1e-5}, AgreementCase{"random_12", RANDOM, 12, 2, 1e-3, 1e-4},
                      AgreementCase{"random_60", RANDOM, 60, 2, 1e-3, 1e-4}, AgreementCase{"random_dense_80", RANDOM, 80, 8, 1e-3, 3e-3},
                      AgreementCase{"dominant_200", DOMINANT, 200, 3, 1e-4, 1e-5},
                      AgreementCase{"grid_cells", GRID_CELLS, 8, 1, 1e-3, 2e-4},
                      AgreementCase{"grid_cells_3fgn", GRID_CELLS, 12, 3, 1e-3, 5e-4},
                      AgreementCase{"triangles", TRIANGLES, 10, 2, 1e-3, 1e-3}, AgreementCase{"planar", PLANAR, 150, 3, 1e-3, 2e-4},
                      AgreementCase{"branched", BRANCHED, 300, 2, 1e-3, 1e-4},
                      AgreementCase{"grid_bfs_loops", GRID_BFS, 9, 2, 1e-2, 1e-2},
                      AgreementCase{"wide_coefficients", WIDE_COEFFICIENTS, 10, 2, 1e-2, 3e-3},
                      AgreementCase{"badly_scaled", BADLY_SCALED, 60, 0, 1e-2, 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest networks the program accepts factorise in the program's store.
TEST(Capacity, LargestGridFactorisesInTheStore) {
    std::mt19937 rng(7u);
    const Sparse a = matx_test::loop_flow_system(matx_test::grid_network(20, 25, 8, true, rng), rng);
    ASSERT_GT(a.n, 950);
    Solver s;
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    EXPECT_GT(matx_factor_entries(s.lines, a.n), 10000);  // beyond the classic 10000 entries
    const auto b = random_rhs(a.n, rng);
    EXPECT_LT(relative_residual(a, s.solve(a.n, b), b), 1.0E-3);
}

std::vector<int> pivot_rows(const Solver& s, int n) {
    std::vector<int> r;
    for (int k = 1; k <= n; ++k) r.push_back(s.lines.at(2, k));
    return r;
}

std::vector<int> pivot_columns(const Solver& s, int n) {
    std::vector<int> c;
    for (int k = 1; k <= n; ++k) c.push_back(s.lines.at(11, k));
    return c;
}

struct PivotCase {
    const char* name;
    std::vector<std::vector<std::pair<int, float>>> rows;
    float threshold;
    std::vector<int> rows_expected, columns_expected;
    int fill_in;
};
// Failure messages and test listings show the case by its name.
void PrintTo(const PivotCase& c, std::ostream* os) { *os << c.name; }

class PivotOrder : public ::testing::TestWithParam<PivotCase> {};

TEST_P(PivotOrder, FollowsMarkowitzAndTieRules) {
    const PivotCase& c = GetParam();
    const Sparse a = from_rows(c.rows);
    Solver s;
    s.threshold = c.threshold;
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    EXPECT_EQ(pivot_rows(s, a.n), c.rows_expected);
    EXPECT_EQ(pivot_columns(s, a.n), c.columns_expected);
    EXPECT_EQ(matx_factor_entries(s.lines, a.n) - a.entries(), c.fill_in);
    // The sentinels and the pivot step of each column.
    EXPECT_EQ(s.lines.at(2, a.n + 1), a.n + 1);
    EXPECT_EQ(s.lines.at(3, a.n + 1), 0);
    for (int k = 1; k <= a.n; ++k) EXPECT_EQ(s.lines.at(5, c.columns_expected[static_cast<std::size_t>(k - 1)]), k);
    const std::vector<double> b = {1.0, -2.0, 3.0, 0.5};
    const std::vector<double> bn(b.begin(), b.begin() + a.n);
    EXPECT_LT(relative_error(s.solve(a.n, bn), dense_solve(a, bn)), 1e-6);
}

// Case "ties" (u = 0.25):      | 2 1 . |   column counts 2 3 2, row counts 2 3 2
//                               | 1 3 1 |   lists: columns 1 3 2, rows 1 3 2
//                               | . 1 2 |
//  step 1: first column 1 (count 2) and row 1 (count 2): bound 1*1 = 1; the
//    column goes first on the tie; entry (1,1) costs (2-1)(2-1) = 1 <= bound,
//    so it is taken at once.
//  step 2: column 3 and row 3 both count 2 (bound 1): column 3 is searched;
//    (2,3) and (3,3) both cost 1 and the lower row wins: (2,3). Had row 3
//    been searched first, (3,2) would have been taken.
//  step 3: (3,2).
// Case "threshold" is the same with a(2,3) = 0.1 < 0.25 * 2: (2,3) does not
//  qualify, (3,3) is taken in step 2 and (2,2) in step 3.
// Case "threshold_one" passes u = 5, clamped to 1: only the largest entry of
//  a line qualifies, so (3,3) (value 2 against 1) wins step 2 as well.
// Case "row_first":            | 1 1 1 |   row 2 has count 1 < the smallest
//                              | . 3 . |   column count 2, so row 2 is searched
//                              | 1 . 2 |   first: (2,2) costs (2-1)(1-1) = 0.
//  step 2: columns 1 and 3 (count 2), rows 1 (count 2 after the elimination)
//    and 3 (count 2): column 1 first, (1,1) and (3,1) cost 1, row 1 wins.
//  step 3: (3,3).
// Case "arrow":  | 4 1 1 1 |  a full first row and column. Pivoting (1,1) first
//                | 1 4 . . |  would fill the whole matrix; Markowitz takes
//                | 1 . 4 . |  (2,2) (cost 1 against 3 for (1,2)), then (3,3).
//                | 1 . . 4 |  Step 3: all four remaining lines have count 2;
//  column 4 is searched and (1,4) = 1 qualifies against 0.25 * 4 with cost
//  1, so it is taken before (4,4); (4,1) is the last pivot. No fill-in.
// Case "fill": | 1 1 . |  all counts 2: step 1 takes (1,1) (cost 1), and the
//              | 1 . 1 |  update of row 2 by row 1 creates (2,2) = -1: one
//              | . 1 1 |  fill-in. Step 2: column 2 (count 2 again, first in
//  the list) holds (2,2) and (3,2): the lower row wins, (2,2); then (3,3).
INSTANTIATE_TEST_SUITE_P(
    HandMade, PivotOrder,
    ::testing::Values(
        PivotCase{"ties", {{{1, 2}, {2, 1}}, {{1, 1}, {2, 3}, {3, 1}}, {{2, 1}, {3, 2}}}, 0.25f, {1, 2, 3}, {1, 3, 2}, 0},
        PivotCase{"threshold", {{{1, 2}, {2, 1}}, {{1, 1}, {2, 3}, {3, 0.1f}}, {{2, 1}, {3, 2}}}, 0.25f, {1, 3, 2}, {1, 3, 2}, 0},
        PivotCase{"threshold_one", {{{1, 2}, {2, 1}}, {{1, 1}, {2, 3}, {3, 1}}, {{2, 1}, {3, 2}}}, 5.0f, {1, 3, 2}, {1, 3, 2}, 0},
        PivotCase{"row_first", {{{1, 1}, {2, 1}, {3, 1}}, {{2, 3}}, {{1, 1}, {3, 2}}}, 0.25f, {2, 1, 3}, {2, 1, 3}, 0},
        PivotCase{"arrow",
                  {{{1, 4}, {2, 1}, {3, 1}, {4, 1}}, {{1, 1}, {2, 4}}, {{1, 1}, {3, 4}}, {{1, 1}, {4, 4}}},
                  0.25f, {2, 3, 1, 4}, {2, 3, 4, 1}, 0},
        PivotCase{"fill", {{{1, 1}, {2, 1}}, {{1, 1}, {3, 1}}, {{2, 1}, {3, 1}}}, 0.25f, {1, 2, 3}, {1, 2, 3}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Threshold, ClampedToRangeAndWrittenBack) {
    const Sparse a = from_rows({{{1, 1}}});
    const struct { float in, out; } cases[] = {{5.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {1.0E-9f, 1.0E-6f}, {-3.0f, 1.0E-6f}};
    for (const auto& c : cases) {
        Solver s;
        s.threshold = c.in;
        EXPECT_EQ(s.analyse(a), MATX_SUCCESS);
        EXPECT_EQ(s.threshold, c.out) << c.in;
    }
}

// Every failure of the analysis gives status -1 and marks the factor
// invalid; refill, refactor and solve then leave their outputs alone.
struct FailureCase {
    const char* name;
    std::vector<std::vector<std::pair<int, float>>> rows;
};
// Failure messages and test listings show the case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AnalysisFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AnalysisFailure, ReportsFailureAndLaterCallsChangeNothing) {
    const Sparse a = from_rows(GetParam().rows);
    const Sparse good = from_rows({{{1, 2}}, {{2, 2}}, {{3, 2}}});
    Solver s;
    ASSERT_EQ(s.analyse(good), MATX_SUCCESS);  // a valid factor that must not survive
    EXPECT_EQ(s.analyse(a), MATX_FAILURE);
    EXPECT_EQ(s.lines.at(2, a.n + 1), 0);

    const std::vector<float> values_before(s.store.value.begin(), s.store.value.end());
    std::fill(s.w.begin(), s.w.end(), 7.0f);
    const std::vector<float> w_before = s.w;
    matx_test::SparseRows rows{&good};
    matx_refill(s.store, s.lines, a.n, s.w, make_row_provider(rows));
    EXPECT_EQ(std::vector<float>(s.store.value.begin(), s.store.value.end()), values_before);
    EXPECT_EQ(s.w, w_before);

    s.status = 0.0f;
    matx_refactor(s.store, s.lines, a.n, s.status);
    EXPECT_EQ(s.status, MATX_FAILURE);

    std::vector<float> x = {0.0f, 1.0f, 2.0f, 3.0f};
    x.resize(s.x.size(), 9.0f);
    s.x = x;
    s.mode = 2;
    matx_solve(s.store, s.lines, a.n, s.w, s.x, s.mode);
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.w, w_before);
    EXPECT_EQ(s.mode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisFailure,
    ::testing::Values(
        FailureCase{"empty_row", {{{1, 1}, {2, 1}}, {}, {{2, 1}, {3, 1}}}},
        FailureCase{"repeated_column", {{{1, 1}, {2, 1}}, {{2, 1}, {2, 1}}, {{3, 1}}}},
        FailureCase{"decreasing_columns", {{{1, 1}, {2, 1}}, {{3, 1}, {2, 1}}, {{3, 1}}}},
        FailureCase{"column_out_of_range", {{{1, 1}}, {{2, 1}, {4, 1}}, {{3, 1}}}},
        // Column 3 has no entry at all.
        FailureCase{"empty_column", {{{1, 1}, {2, 1}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 3}}}},
        // Rows 1 and 2 only reach column 1: column 3 loses its only active
        // entry when row 3 is pivoted, and the next search finds nothing.
        FailureCase{"structurally_singular", {{{1, 1}}, {{1, 1}}, {{1, 1}, {2, 1}, {3, 1}}}},
        // Rows 1 and 2 are equal: the last active entry becomes exactly 0.
        FailureCase{"numerically_singular", {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}}},
        FailureCase{"all_zero_row", {{{1, 1}}, {{2, 0}}, {{3, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisLimits, FillInBeyondTheStore) {
    std::mt19937 rng(5u);
    const Sparse a = random_matrix(40, 6, false, rng);
    Solver big;
    ASSERT_EQ(big.analyse(a), MATX_SUCCESS);
    const int needed = matx_factor_entries(big.lines, a.n);
    ASSERT_GT(needed, a.entries());

    FactorStore exact(needed), short_one(needed - 1);
    LineTable lines(a.n);
    float status = 0.0f, u = 0.25f;
    ASSERT_TRUE(matx_test::load(a, exact, lines));
    matx_analyse(exact, lines, a.n, status, u);
    EXPECT_EQ(status, MATX_SUCCESS);
    ASSERT_TRUE(matx_test::load(a, short_one, lines));
    matx_analyse(short_one, lines, a.n, status, u);
    EXPECT_EQ(status, MATX_FAILURE);
    EXPECT_EQ(lines.at(2, a.n + 1), 0);
}

TEST(AnalysisLimits, MoreEquationsThanTheLineTableHolds) {
    const Sparse a = from_rows({{{1, 1}}, {{2, 1}}, {{3, 1}}});
    FactorStore store(10);
    LineTable lines(2);
    float status = 0.0f, u = 0.25f;
    for (int e = 1; e <= 3; ++e) {
        store.val(e) = 1.0f;
        store.column_link(e) = e;
    }
    matx_analyse(store, lines, a.n, status, u);
    EXPECT_EQ(status, MATX_FAILURE);
}

// 2x2 system whose second pivot becomes exactly 0 with the new values.
TEST(Refactor, ZeroPivotFailsAndSolveLeavesXAlone) {
    const Sparse a = from_rows({{{1, 2}, {2, 1}}, {{1, 1}, {2, 2}}});
    const Sparse flat = from_rows({{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}});
    Solver s;
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    EXPECT_EQ(s.refill_refactor(flat), MATX_FAILURE);
    s.x = {0.0f, 4.0f, 5.0f};
    s.x.resize(MAX_EQUATIONS + 1, 0.0f);
    const std::vector<float> x = s.x;
    matx_solve(s.store, s.lines, a.n, s.w, s.x, s.mode);
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.mode, 0);
    // The pattern is still there: good values factorise again.
    EXPECT_EQ(s.refill_refactor(a), MATX_SUCCESS);
    s.mode = 2;
    const auto sol = s.solve(2, {3.0, 3.0});
    EXPECT_NEAR(sol[0], 1.0f, 1e-6f);
    EXPECT_NEAR(sol[1], 1.0f, 1e-6f);
    EXPECT_EQ(s.mode, 2);
}

// A damaged stored pattern is reported, never followed outside a row.
TEST(Refactor, PatternMismatchFails) {
    const Sparse a = from_rows({{{1, 4}, {2, 1}, {3, 1}, {4, 1}}, {{1, 1}, {2, 4}}, {{1, 1}, {3, 4}}, {{1, 1}, {4, 4}}});
    Solver s;
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    // Pivot row of step 1 is row 2: (2,2) then (2,1). Point its U entry at
    // column 2, which row 1 (step 4) does not hold after its entry (1,2).
    const int start = s.lines.at(1, 2);
    ASSERT_EQ(s.store.column_link(start + 1), 1);
    s.store.column_link(start + 1) = 2;
    s.status = 0.0f;
    matx_refactor(s.store, s.lines, a.n, s.status);
    EXPECT_EQ(s.status, MATX_FAILURE);
}

// The operations of a trial on an unchanged pattern allocate nothing.
TEST(Trial, RefillRefactorSolveAllocateNothing) {
    std::mt19937 rng(3u);
    const Sparse a = matx_test::loop_flow_system(matx_test::grid_network(10, 10, 2, true, rng), rng);
    const long at_start = allocations;
    Solver s;
    ASSERT_GT(allocations, at_start);  // the counter does see the store being built
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    matx_test::SparseRows rows{&a};
    const MatxRowProvider provider = make_row_provider(rows);
    const long before = allocations;
    matx_refill(s.store, s.lines, a.n, s.w, provider);
    matx_refactor(s.store, s.lines, a.n, s.status);
    matx_solve(s.store, s.lines, a.n, s.w, s.x, s.mode);
    EXPECT_TRUE(matx_refactor_rows(s.store, s.lines, a.n, MatxRows{a.start, a.column, a.value}, s.status));
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(s.status, MATX_SUCCESS);
}

// Random patterns without a guaranteed diagonal, many of them structurally
// singular: every analysis either solves the system or fails cleanly, and
// fails only on a matrix that a dense rank test finds singular.
TEST(RandomPatterns, FailCleanlyOrSolve) {
    std::mt19937 rng(11u);
    int solved = 0, failed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 30u);
        std::vector<std::vector<std::pair<int, float>>> rows(static_cast<std::size_t>(n));
        for (auto& row : rows) {
            const int count = 1 + static_cast<int>(rng() % 3u);
            for (int k = 0; k < count; ++k)
                row.emplace_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)), matx_test::uniform(rng, -1.0f, 1.0f));
            std::sort(row.begin(), row.end());
            row.erase(std::unique(row.begin(), row.end(), [](auto& p, auto& q) { return p.first == q.first; }), row.end());
        }
        const Sparse a = from_rows(rows);
        Solver s;
        if (s.analyse(a) == MATX_FAILURE) {
            ++failed;
            EXPECT_EQ(s.lines.at(2, n + 1), 0);
            // Random values make a singular matrix one that is singular by
            // its pattern: an analysis may fail only on those.
            EXPECT_LT(dense_rank(a), n) << "trial " << trial << ": a solvable matrix was rejected";
            continue;
        }
        ++solved;
        const auto b = random_rhs(n, rng);
        EXPECT_LT(relative_residual(a, s.solve(n, b), b), 1.0E-3) << "trial " << trial;
    }
    EXPECT_GT(solved, 10);
    EXPECT_GT(failed, 10);
}

// Loop coefficients moved by up to a decade each way, as the tangents of a
// large network move between its first trials.
Sparse far_revalue(Sparse a, std::mt19937& rng) {
    for (std::size_t e = 1; e < a.value.size(); ++e)
        if (std::abs(a.value[e]) != 1.0f) a.value[e] *= std::pow(10.0f, matx_test::uniform(rng, -1.0f, 1.0f));
    return a;
}

// The double factor on pivots chosen for other values, against the dense
// solution in double: never further from it than the float factor on the
// same pivots, and within 1e-3 where the float one has lost the solution
// (the program refines every solution and checks its residual, so this is
// about how often a new analysis is spared). On the analysed values it
// gives the dense solution to float precision.
TEST(WideRefactor, StalePivotsAgreeWithDenseLuAtLeastAsWellAsFloat) {
    std::mt19937 rng(77u);
    int float_lost = 0;
    for (int repeat = 0; repeat < 12; ++repeat) {
        SCOPED_TRACE("repeat " + std::to_string(repeat));
        const Sparse a = matx_test::loop_flow_system(matx_test::grid_network(14, 14, 3, repeat % 2 == 0, rng), rng);
        Solver s;
        ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
        s.store.make_wide(matx_factor_entries(s.lines, a.n), a.n);
        matx_test::SparseRows rows_a{&a};
        const auto b = random_rhs(a.n, rng);
        matx_refill(s.store, s.lines, a.n, s.w, make_row_provider(rows_a));
        matx_refactor_wide(s.store, s.lines, a.n, s.status);
        ASSERT_EQ(s.status, MATX_SUCCESS);
        std::vector<float> x(static_cast<std::size_t>(a.n) + 1);
        for (int i = 1; i <= a.n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(b[static_cast<std::size_t>(i - 1)]);
        ASSERT_TRUE(matx_solve_wide(s.store, s.lines, a.n, x));
        EXPECT_LT(relative_error(std::vector<float>(x.begin() + 1, x.end()), dense_solve(a, b)), 1e-6);

        const Sparse moved = far_revalue(a, rng);
        const auto exact = dense_solve(moved, b);
        double float_error = 1.0;
        if (s.refill_refactor(moved) == MATX_SUCCESS) float_error = std::min(1.0, relative_error(s.solve(a.n, b), exact));
        matx_test::SparseRows rows{&moved};
        matx_refill(s.store, s.lines, a.n, s.w, make_row_provider(rows));
        matx_refactor_wide(s.store, s.lines, a.n, s.status);
        ASSERT_EQ(s.status, MATX_SUCCESS);
        for (int i = 1; i <= a.n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(b[static_cast<std::size_t>(i - 1)]);
        ASSERT_TRUE(matx_solve_wide(s.store, s.lines, a.n, x));
        const double wide_error = relative_error(std::vector<float>(x.begin() + 1, x.end()), exact);
        EXPECT_LE(wide_error, float_error);
        EXPECT_LT(wide_error, 1e-3);
        if (float_error > 1e-3) ++float_lost;
    }
    EXPECT_GT(float_lost, 0) << "no case where the float factor loses the solution";
}

// A double factor is usable only after its own refactorisation: the float
// solve refuses the refilled values it leaves, a zero pivot fails it, and
// a new analysis retires it.
TEST(WideRefactor, FailuresAndHandOver) {
    const Sparse a = from_rows({{{1, 2}, {2, 1}}, {{1, 1}, {2, 2}}});
    const Sparse flat = from_rows({{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}});
    Solver s;
    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    std::vector<float> x = {0.0f, 3.0f, 3.0f};
    EXPECT_FALSE(matx_solve_wide(s.store, s.lines, a.n, x)) << "no double factor yet";
    s.store.make_wide(matx_factor_entries(s.lines, a.n), a.n);
    matx_test::SparseRows rows{&a};
    matx_refill(s.store, s.lines, a.n, s.w, make_row_provider(rows));
    matx_refactor_wide(s.store, s.lines, a.n, s.status);
    ASSERT_EQ(s.status, MATX_SUCCESS);
    std::vector<float> refused = {0.0f, 3.0f, 3.0f};
    matx_solve(s.store, s.lines, a.n, s.w, refused, s.mode);
    EXPECT_EQ(refused, (std::vector<float>{0.0f, 3.0f, 3.0f}));
    ASSERT_TRUE(matx_solve_wide(s.store, s.lines, a.n, x));
    EXPECT_NEAR(x[1], 1.0f, 1e-7f);
    EXPECT_NEAR(x[2], 1.0f, 1e-7f);

    matx_test::SparseRows flat_rows{&flat};
    matx_refill(s.store, s.lines, a.n, s.w, make_row_provider(flat_rows));
    matx_refactor_wide(s.store, s.lines, a.n, s.status);
    EXPECT_EQ(s.status, MATX_FAILURE);
    x = {0.0f, 3.0f, 3.0f};
    EXPECT_FALSE(matx_solve_wide(s.store, s.lines, a.n, x));
    EXPECT_EQ(x, (std::vector<float>{0.0f, 3.0f, 3.0f}));

    ASSERT_EQ(s.analyse(a), MATX_SUCCESS);
    EXPECT_FALSE(matx_solve_wide(s.store, s.lines, a.n, x)) << "the new analysis retires it";
}

}  // namespace
