// The KLU factors of a system in the trial assembly's form: compressed rows
// numbered from 1, a column named twice in one row meaning the sum of its
// entries. Hand-computed solutions of a small unsymmetric system (solving
// with its transpose by mistake gives other numbers).
#include <gtest/gtest.h>

#include <vector>

#include "solver/klu_solve.h"

using namespace hydran;

namespace {

// A = [3 1 0; 0 4 1; 1 0 2], row 1 given as 2, 1 and 1 in columns 1, 2, 1.
struct SmallSystem {
    std::vector<int32_t> row_start{0, 1, 4, 6, 8};
    std::vector<int32_t> column{0, 1, 2, 1, 2, 3, 1, 3};
    std::vector<float> value{0, 2, 1, 1, 4, 1, 1, 2};
};

void expect_solution(KluFactors& lu, std::vector<double> b, const std::vector<double>& x) {
    ASSERT_TRUE(lu.solve(b));
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(b[i], x[i], 1e-12) << "x" << i + 1;
}

TEST(KluSolve, SolvesRowsAsGivenAndRefactorisesNewValues) {
    if (!KluFactors::available()) GTEST_SKIP() << "built without KLU";
    SmallSystem a;
    KluFactors lu;
    ASSERT_TRUE(lu.analyse(3, a.row_start, a.column, a.value));
    EXPECT_TRUE(lu.holds_pattern(3, a.row_start, a.column));
    expect_solution(lu, {5, 11, 7}, {1, 2, 3});  // A (1, 2, 3)

    a.value = {0, 1, 1, 1, 4, 1, 1, 2};  // A(1,1) = 2
    ASSERT_TRUE(lu.refactor(a.value));
    expect_solution(lu, {4, 11, 7}, {1, 2, 3});
    a.value = {0, 1, 1, 3, 4, 1, 1, 2};  // A(1,1) = 4
    ASSERT_TRUE(lu.factor(a.value));
    expect_solution(lu, {6, 11, 7}, {1, 2, 3});
}

TEST(KluSolve, KnowsAnotherPatternAndRefusesASingularSystem) {
    if (!KluFactors::available()) GTEST_SKIP() << "built without KLU";
    SmallSystem a;
    KluFactors lu;
    EXPECT_FALSE(lu.holds_pattern(3, a.row_start, a.column));
    ASSERT_TRUE(lu.analyse(3, a.row_start, a.column, a.value));
    std::vector<int32_t> moved = a.column;
    moved[5] = 1;  // row 2's second entry in column 1 instead of 3
    EXPECT_FALSE(lu.holds_pattern(3, a.row_start, moved));
    EXPECT_FALSE(lu.holds_pattern(2, a.row_start, a.column));

    // Row 3 = row 2 / 2 (A(1,1) = 3 as before): singular, with new pivots
    // or old.
    std::vector<float> singular{0, 2, 1, 1, 4, 1, 2, 0.5f};
    std::vector<int32_t> pattern{0, 1, 2, 1, 2, 3, 2, 3};
    EXPECT_FALSE(lu.analyse(3, a.row_start, pattern, singular));
    std::vector<double> b(3, 1.0);
    EXPECT_FALSE(lu.solve(b));  // nothing is held
    ASSERT_TRUE(lu.analyse(3, a.row_start, pattern, std::vector<float>{0, 2, 1, 1, 4, 1, 2, 1}));
    EXPECT_FALSE(lu.refactor(singular));
    EXPECT_FALSE(lu.factor(singular));
}

}  // namespace
