// The sparse LU against its earlier implementation (kept in
// reference_matx10.cpp): on the same systems both must take the same
// pivots, build the same factor entries and return the same solutions, bit
// for bit, and fail on the same systems. Nothing here depends on either
// implementation's arithmetic being right, only on the two agreeing; the
// agreement with an independent dense solve is matx10_test's job.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "solver/matx10/matx10.h"
#include "tests/support/matx10_systems.h"
#include "tests/solver/matx10/reference_matx10.h"

namespace {

using namespace hydran;
using matx_test::comb_grid;
using matx_test::Network;
using matx_test::Sparse;

constexpr int MAX_EQUATIONS = 2500;
constexpr int SPACE = 40 * MAX_EQUATIONS;

// The operations of one implementation.
struct Operations {
    decltype(&hydran::matx_analyse) analyse;
    decltype(&hydran::matx_refill) refill;
    decltype(&hydran::matx_refactor) refactor;
    decltype(&hydran::matx_solve) solve;
};
const Operations current{hydran::matx_analyse, hydran::matx_refill, hydran::matx_refactor, hydran::matx_solve};
const Operations reference{matx10_reference::matx_analyse, matx10_reference::matx_refill,
                           matx10_reference::matx_refactor, matx10_reference::matx_solve};

struct Solver {
    const Operations& op;
    FactorStore store;
    LineTable lines{MAX_EQUATIONS};
    std::vector<float> w = std::vector<float>(MAX_EQUATIONS + 1, 0.0f);
    std::vector<float> x = std::vector<float>(MAX_EQUATIONS + 1, 0.0f);
    float status = 0.0f;
    float threshold;
    int mode = 2;

    Solver(const Operations& o, float u, int space = SPACE) : op(o), store(space), threshold(u) {}

    float analyse(const Sparse& a) {
        if (!matx_test::load(a, store, lines)) return -2.0f;
        op.analyse(store, lines, a.n, status, threshold);
        return status;
    }
    float refill_refactor(const Sparse& a) {
        matx_test::SparseRows rows{&a};
        op.refill(store, lines, a.n, w, make_row_provider(rows));
        op.refactor(store, lines, a.n, status);
        return status;
    }
    // The refill and refactorisation in one pass (matx_refactor_rows);
    // -2 when it refuses the rows.
    float refactor_rows(const Sparse& a) {
        const MatxRows rows{a.start, a.column, a.value};
        return matx_refactor_rows(store, lines, a.n, rows, status) ? status : -2.0f;
    }
    std::vector<float> solve(int n, const std::vector<float>& b) {
        std::copy(b.begin(), b.end(), x.begin() + 1);
        op.solve(store, lines, n, w, x, mode);
        return std::vector<float>(x.begin() + 1, x.begin() + 1 + n);
    }
};

std::vector<std::uint32_t> bits(const std::vector<float>& v) {
    std::vector<std::uint32_t> b;
    for (float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
    return b;
}

// The line table columns the factor consists of: factor row starts, pivot
// rows, pivot steps of the columns, columns and rows in pivot order.
std::vector<int> factor_lines(const LineTable& lines, int n) {
    std::vector<int> v;
    for (int c : {1, 2, 5, 11, 12})
        for (int i = 1; i <= n + 1; ++i)
            if (i <= n || c <= 2) v.push_back(lines.at(c, i));
    v.push_back(lines.at(3, n + 1));
    return v;
}

// Entries 1..count of the store: value bits and column indices.
std::vector<std::uint32_t> factor_entries(const FactorStore& store, int count) {
    std::vector<std::uint32_t> v;
    for (int e = 1; e <= count; ++e) {
        v.push_back(std::bit_cast<std::uint32_t>(store.val(e)));
        v.push_back(static_cast<std::uint32_t>(store.column_link(e)));
    }
    return v;
}

void expect_same_factor(const Solver& now, const Solver& before, int n) {
    ASSERT_EQ(now.status, before.status);
    EXPECT_EQ(factor_lines(now.lines, n), factor_lines(before.lines, n));
    const int count = matx_factor_entries(before.lines, n);
    ASSERT_EQ(matx_factor_entries(now.lines, n), count);
    EXPECT_EQ(factor_entries(now.store, count), factor_entries(before.store, count));
}

std::vector<float> random_rhs(int n, std::mt19937& rng) {
    std::vector<float> b(static_cast<std::size_t>(n));
    for (auto& v : b) v = matx_test::uniform(rng, -10.0f, 10.0f);
    return b;
}

// Analysis, solve, refill with the same and with new values, refactor and
// solve again, in both implementations; every result compared bit for bit.
// Returns the status of the analysis.
float compare_on(const Sparse& a, float threshold, std::mt19937& rng, int space = SPACE) {
    Solver now(current, threshold, space), before(reference, threshold, space), in_one_pass(current, threshold, space);
    const float status = now.analyse(a);
    EXPECT_EQ(status, before.analyse(a));
    EXPECT_EQ(status, in_one_pass.analyse(a));
    EXPECT_EQ(now.threshold, before.threshold);
    EXPECT_EQ(now.lines.at(2, a.n + 1), before.lines.at(2, a.n + 1));
    if (status != MATX_SUCCESS || before.status != MATX_SUCCESS) return status;
    expect_same_factor(now, before, a.n);
    const auto b = random_rhs(a.n, rng);
    EXPECT_EQ(bits(now.solve(a.n, b)), bits(before.solve(a.n, b)));
    EXPECT_EQ(now.mode, before.mode);

    // New values on the same pattern, as from trial to trial; the last
    // round makes a random entry zero or tiny, which may leave a pivot
    // exactly zero or the factor unstable.
    Sparse next = a;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t e = 1; e < next.value.size(); ++e)
            if (std::abs(next.value[e]) != 1.0f) next.value[e] *= matx_test::uniform(rng, 0.5f, 2.0f);
        if (round == 2) next.value[1 + rng() % (next.value.size() - 1)] = (rng() & 1u) ? 0.0f : 1.0E-7f;
        const float refactored = now.refill_refactor(next);
        EXPECT_EQ(refactored, before.refill_refactor(next));
        expect_same_factor(now, before, a.n);
        // A failed factorisation leaves its values spent, which no solve
        // takes: the pass from the rows fails alike, its factor compared
        // where it stands.
        EXPECT_EQ(in_one_pass.refactor_rows(next), refactored);
        if (refactored == MATX_SUCCESS) {
            SCOPED_TRACE("refilled and refactorised in one pass");
            expect_same_factor(in_one_pass, before, a.n);
        }
        now.mode = before.mode = in_one_pass.mode = 2;
        const auto b2 = random_rhs(a.n, rng);
        const auto x2 = bits(before.solve(a.n, b2));
        EXPECT_EQ(bits(now.solve(a.n, b2)), x2);
        EXPECT_EQ(bits(in_one_pass.solve(a.n, b2)), x2);
        EXPECT_EQ(now.mode, before.mode);
        EXPECT_EQ(in_one_pass.mode, before.mode);
    }
    return status;
}

enum class Values { Random, Ties, SmallIntegers, WithZeros };

// A random pattern: `per_row` entries in random columns of each row, with
// or without a diagonal (without one, many patterns are singular).
Sparse random_pattern(int n, int per_row, bool diagonal, Values kind, std::mt19937& rng) {
    std::vector<std::vector<std::pair<int, float>>> rows(static_cast<std::size_t>(n));
    auto value = [&]() -> float {
        switch (kind) {
        case Values::Ties: return (rng() & 1u) ? 1.0f : -1.0f;
        case Values::SmallIntegers: return static_cast<float>(static_cast<int>(rng() % 7u) - 3);
        case Values::WithZeros: return (rng() % 5u == 0) ? 0.0f : matx_test::uniform(rng, -1.0f, 1.0f);
        default: return matx_test::uniform(rng, -1.0f, 1.0f);
        }
    };
    for (int i = 1; i <= n; ++i) {
        auto& row = rows[static_cast<std::size_t>(i - 1)];
        if (diagonal) row.emplace_back(i, kind == Values::Ties ? 4.0f : value() + 3.0f);
        const int count = diagonal ? per_row : 1 + static_cast<int>(rng() % static_cast<unsigned>(per_row + 1));
        for (int k = 0; k < count; ++k) row.emplace_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)), value());
        std::stable_sort(row.begin(), row.end(), [](auto& p, auto& q) { return p.first < q.first; });
        row.erase(std::unique(row.begin(), row.end(), [](auto& p, auto& q) { return p.first == q.first; }), row.end());
    }
    return matx_test::from_rows(rows);
}

struct RandomCase {
    const char* name;
    int min_size, max_size, per_row;
    bool diagonal;
    Values values;
    int count;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class SameAsReference : public ::testing::TestWithParam<RandomCase> {};

// Every threshold the program may pass (clamped or not) on every pattern;
// both outcomes must occur where the patterns allow.
TEST_P(SameAsReference, OnRandomPatterns) {
    const RandomCase& c = GetParam();
    std::mt19937 rng(97u + static_cast<unsigned>(c.per_row * 1000 + c.max_size));
    const float thresholds[] = {0.0f, 1.0E-6f, 0.01f, 0.1f, 0.25f, 0.5f, 1.0f, 3.0f};
    int solved = 0, failed = 0;
    for (int trial = 0; trial < c.count; ++trial) {
        const int n = c.min_size + static_cast<int>(rng() % static_cast<unsigned>(c.max_size - c.min_size + 1));
        const Sparse a = random_pattern(n, c.per_row, c.diagonal, c.values, rng);
        const float u = thresholds[rng() % std::size(thresholds)];
        SCOPED_TRACE("trial " + std::to_string(trial) + " n=" + std::to_string(n) + " u=" + std::to_string(u));
        (compare_on(a, u, rng) == MATX_SUCCESS ? solved : failed)++;
        if (::testing::Test::HasFailure()) return;
    }
    if (c.diagonal) EXPECT_GT(solved, 0);
    else EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SameAsReference,
    ::testing::Values(RandomCase{"tiny_singular", 1, 6, 1, false, Values::Random, 400},
                      RandomCase{"small_singular", 2, 30, 2, false, Values::Random, 400},
                      RandomCase{"small_singular_ties", 2, 30, 2, false, Values::Ties, 400},
                      RandomCase{"small_with_zeros", 2, 30, 3, false, Values::WithZeros, 300},
                      RandomCase{"small_integers", 2, 40, 3, true, Values::SmallIntegers, 300},
                      RandomCase{"ties", 5, 80, 2, true, Values::Ties, 200},
                      RandomCase{"medium", 50, 200, 3, true, Values::Random, 60},
                      RandomCase{"medium_singular", 50, 200, 2, false, Values::SmallIntegers, 60},
                      RandomCase{"dense", 20, 60, 12, true, Values::Random, 40},
                      RandomCase{"large", 600, 1000, 2, true, Values::Random, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Systems of the program's shape: grids with loops in every cell or only in
// every tenth column (like the benchmark's grids), random planar and
// branched networks, up to a grid of about 2,400 pipes.
struct NetworkCase {
    const char* name;
    int kind;
};
void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }

class SameAsReferenceOnNetworks : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(SameAsReferenceOnNetworks, LoopFlowSystems) {
    std::mt19937 rng(31u + static_cast<unsigned>(GetParam().kind));
    for (int repeat = 0; repeat < 2; ++repeat) {
        Network net;
        switch (GetParam().kind) {
        case 0: net = comb_grid(30, 30, 10, rng); break;
        case 1: net = comb_grid(23, 22, 1, rng); break;
        case 2: net = matx_test::grid_network(20, 25, 8, true, rng); break;
        case 3: net = matx_test::grid_network(12, 12, 3, false, rng); break;
        case 4: net = matx_test::planar_network(500, 900, 3, rng); break;
        // Larger than the program took before its capacities followed the
        // data: lines long enough that a loss of count is not followed by
        // a walk of the line (the kept floors drift instead).
        case 6: net = comb_grid(35, 35, 1, rng); break;
        default: net = matx_test::branched_network(900, 40, 2, rng); break;
        }
        // Wide coefficients as well as the usual ones: nearly idle and
        // heavily loaded pipes in one network.
        const Sparse a = repeat == 0 ? matx_test::loop_flow_system(net, rng)
                                     : matx_test::loop_flow_system(net, rng, 1.0E-3f, 1.0E3f);
        ASSERT_LE(a.n, MAX_EQUATIONS);
        EXPECT_EQ(compare_on(a, 0.25f, rng), MATX_SUCCESS);
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, SameAsReferenceOnNetworks,
    ::testing::Values(NetworkCase{"sparse_grid", 0}, NetworkCase{"full_grid", 1}, NetworkCase{"largest_grid", 2},
                      NetworkCase{"grid_cycle_basis", 3}, NetworkCase{"planar", 4}, NetworkCase{"branched", 5},
                      NetworkCase{"full_grid_2400", 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A store too small for the fill-in: both fail, at every size short of
// the need, and both succeed alike once it fits.
TEST(SameAsReferenceOutOfSpace, FailAlikeWhenTheFillInDoesNotFit) {
    std::mt19937 rng(5u);
    const Sparse a = random_pattern(60, 4, true, Values::Random, rng);
    Solver probe(reference, 0.25f);
    ASSERT_EQ(probe.analyse(a), MATX_SUCCESS);
    const int needed = matx_factor_entries(probe.lines, a.n);
    ASSERT_GT(needed, a.entries() + 10);
    for (int space : {a.entries(), a.entries() + 1, (a.entries() + needed) / 2, needed - 1, needed}) {
        SCOPED_TRACE("space " + std::to_string(space));
        const float status = compare_on(a, 0.25f, rng, space);
        EXPECT_EQ(status, space >= needed ? MATX_SUCCESS : MATX_FAILURE);
    }
}

// Rows with an entry their stored pattern lacks, as after a line opened
// without a new analysis: the pass from the rows refuses them, and the
// refill and refactorisation that follow are those of a store that never
// saw the refused pass, bit for bit (the refill handles such an entry as
// it always has).
TEST(SameAsReferenceOutsideThePattern, RowsTheFactorLacksAreLeftToTheRefill) {
    std::mt19937 rng(8u);
    const Sparse a = matx_test::loop_flow_system(comb_grid(12, 12, 3, rng), rng);
    Solver in_one_pass(current, 0.25f), before(reference, 0.25f);
    ASSERT_EQ(in_one_pass.analyse(a), MATX_SUCCESS);
    ASSERT_EQ(before.analyse(a), MATX_SUCCESS);
    // The first row gains an entry in a column outside its factor row.
    std::vector<std::vector<std::pair<int, float>>> rows(static_cast<std::size_t>(a.n));
    for (int i = 1; i <= a.n; ++i)
        for (int e = a.start[std::size_t(i)]; e < a.start[std::size_t(i) + 1]; ++e)
            rows[std::size_t(i) - 1].emplace_back(a.column[std::size_t(e)], a.value[std::size_t(e)] * 1.5f);
    auto& first = rows.front();
    std::vector<int> factor_row;  // the columns of row 1's factor row
    for (int k = 1; k <= a.n; ++k) {
        if (in_one_pass.lines.at(2, k) != 1) continue;
        for (int g = in_one_pass.lines.at(1, 1); g < in_one_pass.lines.at(1, in_one_pass.lines.at(2, k + 1)); ++g)
            factor_row.push_back(in_one_pass.store.column_link(g));
    }
    ASSERT_FALSE(factor_row.empty());
    int extra = a.n;
    while (std::find(factor_row.begin(), factor_row.end(), extra) != factor_row.end()) --extra;
    ASSERT_GT(extra, 0);
    first.emplace_back(extra, 0.5f);
    std::sort(first.begin(), first.end());
    const Sparse changed = matx_test::from_rows(rows);
    EXPECT_EQ(in_one_pass.refactor_rows(changed), -2.0f);
    EXPECT_EQ(in_one_pass.refill_refactor(changed), before.refill_refactor(changed));
    expect_same_factor(in_one_pass, before, a.n);
}

}  // namespace
