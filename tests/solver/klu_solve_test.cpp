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

    SparseRows rows(int n = 3) const { return SparseRows{n, row_start, column, value}; }
};

// b and x numbered from 1, as the trials hold them.
void expect_solution(KluSolver& lu, std::vector<double> b, const std::vector<double>& x) {
    b.insert(b.begin(), 0.0);
    ASSERT_EQ(lu.solve(b), SparseStatus::Done);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(b[i + 1], x[i], 1e-12) << "x" << i + 1;
}

TEST(KluSolve, SolvesRowsAsGivenAndRefactorisesNewValues) {
    if (!KluSolver::available()) GTEST_SKIP() << "built without KLU";
    SmallSystem a;
    KluSolver lu;
    ASSERT_EQ(lu.analyse(a.rows()), SparseStatus::Done);
    EXPECT_TRUE(lu.holds_pattern(a.rows()));
    expect_solution(lu, {5, 11, 7}, {1, 2, 3});  // A (1, 2, 3)

    a.value = {0, 1, 1, 1, 4, 1, 1, 2};  // A(1,1) = 2
    ASSERT_EQ(lu.refactorise(a.rows()), SparseStatus::Done);
    expect_solution(lu, {4, 11, 7}, {1, 2, 3});
    a.value = {0, 1, 1, 3, 4, 1, 1, 2};  // A(1,1) = 4
    ASSERT_EQ(lu.factorise(a.rows()), SparseStatus::Done);
    expect_solution(lu, {6, 11, 7}, {1, 2, 3});
    EXPECT_EQ(lu.refactorise_wider(a.rows()), SparseStatus::NoFactor) << "the factors are double already";
    EXPECT_EQ(lu.tally().analyses, 2);
    EXPECT_EQ(lu.tally().refactorisations, 1);
}

// A line that closes leaves its junction-row entries out: the held pattern
// less those entries is factorised on the held ordering, with zeros in
// their places, and the pattern stays held for the line's reopening. A
// pattern with an entry the held one lacks is not taken.
TEST(KluSolve, TakesTheHeldPatternLessSomeEntriesOnItsOrdering) {
    if (!KluSolver::available()) GTEST_SKIP() << "built without KLU";
    SmallSystem a;
    KluSolver lu;
    ASSERT_EQ(lu.analyse(a.rows()), SparseStatus::Done);
    SmallSystem lesser;  // A(2,3) left out: [3 1 0; 0 4 0; 1 0 2]
    lesser.row_start = {0, 1, 4, 5, 7};
    lesser.column = {0, 1, 2, 1, 2, 1, 3};
    lesser.value = {0, 2, 1, 1, 4, 1, 2};
    ASSERT_EQ(lu.refactorise(lesser.rows()), SparseStatus::Done);
    expect_solution(lu, {5, 8, 7}, {1, 2, 3});
    ASSERT_EQ(lu.analyse(lesser.rows()), SparseStatus::Done);
    expect_solution(lu, {5, 8, 7}, {1, 2, 3});
    EXPECT_TRUE(lu.holds_pattern(a.rows()));
    ASSERT_EQ(lu.refactorise(a.rows()), SparseStatus::Done);
    expect_solution(lu, {5, 11, 7}, {1, 2, 3});

    SmallSystem more = lesser;  // A(3,2) = 1 added, which the held rows lack
    more.row_start = {0, 1, 4, 5, 8};
    more.column = {0, 1, 2, 1, 2, 1, 2, 3};
    more.value = {0, 2, 1, 1, 4, 1, 1, 2};
    EXPECT_EQ(lu.refactorise(more.rows()), SparseStatus::PatternChanged);
}

TEST(KluSolve, KnowsAnotherPatternAndRefusesASingularSystem) {
    if (!KluSolver::available()) GTEST_SKIP() << "built without KLU";
    SmallSystem a;
    KluSolver lu;
    EXPECT_FALSE(lu.holds_pattern(a.rows()));
    ASSERT_EQ(lu.analyse(a.rows()), SparseStatus::Done);
    SmallSystem moved = a;
    moved.column[5] = 1;  // row 2's second entry in column 1 instead of 3
    EXPECT_FALSE(lu.holds_pattern(moved.rows()));
    EXPECT_FALSE(lu.holds_pattern(a.rows(2)));
    EXPECT_EQ(lu.refactorise(moved.rows()), SparseStatus::PatternChanged);

    // Row 3 = row 2 / 2 (A(1,1) = 3 as before): singular, with new pivots
    // or old.
    SmallSystem singular;
    singular.value = {0, 2, 1, 1, 4, 1, 2, 0.5f};
    singular.column = {0, 1, 2, 1, 2, 3, 2, 3};
    EXPECT_EQ(lu.analyse(singular.rows()), SparseStatus::Singular);
    std::vector<double> b(4, 1.0);
    EXPECT_EQ(lu.solve(b), SparseStatus::NoFactor);  // nothing is held
    SmallSystem regular = singular;
    regular.value = {0, 2, 1, 1, 4, 1, 2, 1};
    ASSERT_EQ(lu.analyse(regular.rows()), SparseStatus::Done);
    EXPECT_NE(lu.refactorise(singular.rows()), SparseStatus::Done);
    EXPECT_EQ(lu.factorise(singular.rows()), SparseStatus::Singular);
}

}  // namespace
