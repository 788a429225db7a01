// The linear system of one trial: which pipes stand in which rows, the
// Newton tangent of the loop rows checked against the head losses in
// double, and the right-hand side with demands and fixed grades.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "network_fixture.h"
#include "solver/assembly.h"
#include "solver/matx_solver.h"
#include "solver/solver.h"

using namespace hydran;

namespace {

// Reservoir 100 -> 1 -> 2 -> 3 -> reservoir 90, a closed line 1-3 and a
// power pump in 2-3: one pseudo-loop and one loop.
fixture::Net small_net() {
    fixture::Net net;
    net.pipes = {
        {0, 1, 1000, 1.0f, 100, 0, 100.0f},
        {1, 2, 800, 0.8f, 110, 1.0f},
        {1, 3, 900, 0.6f, 120, 0, 0, 0, 2},
        {2, 3, 700, 0.7f, 100, 0, 0, 1},
        {3, 0, 600, 0.9f, 130, 0, 90.0f},
    };
    net.pumps = {{25.0f}};
    net.withdrawals = {{2, 1.5f}, {3, 2.0f}};
    return net;
}

struct Assembled {
    std::unique_ptr<Model> m = fixture::new_model();
    std::unique_ptr<SolverWork, void (*)(SolverWork*)> w = make_solver_work();
    explicit Assembled(const fixture::Net& net) {
        fixture::build(*m, net);
        prepare_solver_work(*m, *w);
    }
};

std::vector<int> row_columns(const SolverWork& w, int i) {
    std::vector<int> c;
    for (int e = w.row_start[i]; e < w.row_start[i + 1]; ++e) c.push_back(w.column[e]);
    return c;
}

TEST(Assembly, ClosedPipesLeaveJunctionRowsButStayInLoopRows) {
    Assembled a(small_net());
    Model& m = *a.m;
    ASSERT_EQ(m.equation_count, 5);
    EXPECT_EQ(assemble_trial(m, *a.w), 0);
    EXPECT_EQ(row_columns(*a.w, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(row_columns(*a.w, 2), (std::vector<int>{2, 4}));
    EXPECT_EQ(row_columns(*a.w, 3), (std::vector<int>{4, 5}));
    EXPECT_EQ(a.w->value[a.w->row_start[1]], -1.0f);  // pipe 1 arrives at junction 1
    EXPECT_EQ(a.w->value[a.w->row_start[1] + 1], 1.0f);
    for (int i = m.junction_count + 1; i <= m.pipe_count; ++i) {
        std::vector<int> pattern;
        for (int e = m.JunctionTable.first_link[i]; e < m.JunctionTable.first_link[i + 1]; ++e) {
            int entry = m.IncidenceList[e];
            pattern.push_back(std::abs(entry));
            if (std::abs(entry) == 3) {  // the closed line: its head difference, sign only
                int pos = a.w->row_start[i] + int(pattern.size()) - 1;
                EXPECT_EQ(a.w->value[pos], entry > 0 ? 1.0f : -1.0f);
            }
        }
        EXPECT_EQ(row_columns(*a.w, i), pattern) << "row " << i;
    }
    EXPECT_EQ(a.w->row_start[m.pipe_count + 1] - 1, 6 + m.incidence_count - 8);
}

// At the current flows the tangent equals the law itself: for every loop
// row, sum(value * Q) - constant over the open pipes is the sum of the
// signed head losses.
TEST(Assembly, LoopRowsAreExactAtTheCurrentFlows) {
    Assembled a(small_net());
    Model& m = *a.m;
    m.PipeTable.flow[1] = 4.0f, m.PipeTable.flow[2] = -0.7f, m.PipeTable.flow[5] = 2.2f;
    m.PipeTable.flow[4] = -1.0f;  // the pump line: starts again from 3.14 D^2
    ASSERT_EQ(assemble_trial(m, *a.w), 0);
    EXPECT_EQ(m.PipeTable.flow[4], 3.14f * 0.7f * 0.7f);
    fixture::Law64 law{m};
    for (int i = m.junction_count + 1; i <= m.pipe_count; ++i) {
        double lhs = -double(a.w->rhs_accumulator[i]), heads = 0.0;
        for (int e = m.JunctionTable.first_link[i], k = a.w->row_start[i];
             e < m.JunctionTable.first_link[i + 1]; ++e, ++k) {
            int entry = m.IncidenceList[e], p = std::abs(entry);
            if (m.PipeTable.closed[p]) continue;
            lhs += double(a.w->value[k]) * m.PipeTable.flow[p];
            heads += (entry > 0 ? 1 : -1) * law.signed_head_loss(p, m.PipeTable.flow[p]);
        }
        EXPECT_NEAR(lhs, heads, 1e-4 * (1.0 + std::fabs(heads))) << "row " << i;
    }
}

// The coefficient of an open pipe with flow in a loop row is the slope of
// its law at the current flow (a Newton tangent), signed as the pipe stands
// in the row. The slope is taken here by central differences of the law in
// double: the friction and minor losses and, for the pump line, the pump
// head, whose slope has the opposite sign.
TEST(Assembly, LoopRowCoefficientsAreTheSlopesOfTheLaw) {
    Assembled a(small_net());
    Model& m = *a.m;
    m.PipeTable.flow[1] = 4.0f, m.PipeTable.flow[2] = -0.7f, m.PipeTable.flow[5] = 2.2f;
    m.PipeTable.flow[4] = 2.5f;
    ASSERT_EQ(assemble_trial(m, *a.w), 0);
    fixture::Law64 law{m};
    int checked = 0;
    for (int i = m.junction_count + 1; i <= m.pipe_count; ++i) {
        for (int e = m.JunctionTable.first_link[i], k = a.w->row_start[i];
             e < m.JunctionTable.first_link[i + 1]; ++e, ++k) {
            const int entry = m.IncidenceList[e], p = std::abs(entry);
            if (m.PipeTable.closed[p]) continue;
            const double q = m.PipeTable.flow[p], dq = 1e-4 * std::fabs(q);
            const double slope = (law.signed_head_loss(p, q + dq) - law.signed_head_loss(p, q - dq)) / (2 * dq);
            ASSERT_GT(slope, 0.0) << "pipe " << p;
            EXPECT_NEAR(a.w->value[k], (entry > 0 ? 1 : -1) * slope, 1e-4 * slope) << "row " << i << " pipe " << p;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}

TEST(Assembly, OpenPipeAtZeroFlowEntersAsPlusMinusOne) {
    Assembled a(small_net());
    Model& m = *a.m;
    m.PipeTable.flow[1] = 0.0f;
    ASSERT_EQ(assemble_trial(m, *a.w), 0);
    for (int i = m.junction_count + 1; i <= m.pipe_count; ++i)
        for (int e = m.JunctionTable.first_link[i], k = a.w->row_start[i];
             e < m.JunctionTable.first_link[i + 1]; ++e, ++k)
            if (std::abs(m.IncidenceList[e]) == 1) {
                EXPECT_EQ(a.w->value[k], m.IncidenceList[e] > 0 ? 1.0f : -1.0f);
            }
}

TEST(Assembly, RightHandSideFollowsDemandsAndFixedGrades) {
    Assembled a(small_net());
    Model& m = *a.m;
    SolverWork& w = *a.w;
    update_pseudo_loop_constants(m, w);
    assemble_trial(m, w);
    form_right_hand_side(m, w);
    EXPECT_EQ(w.solve_vector[2], -1.5f);
    EXPECT_EQ(w.solve_vector[3], -2.0f);
    const int pseudo = m.junction_count + 1;
    EXPECT_EQ(w.solve_vector[pseudo], 10.0f + w.rhs_accumulator[pseudo]);
    EXPECT_EQ(w.solve_vector[pseudo + 1], w.rhs_accumulator[pseudo + 1]);  // the loop
    // A demand change takes effect at the next right-hand side, a grade
    // change once the constants are recomputed.
    m.JunctionTable.demand[2] = -4.0f;
    m.PipeTable.fixed_grade[5] = 70.0f;
    form_right_hand_side(m, w);
    EXPECT_EQ(w.solve_vector[2], -4.0f);
    update_pseudo_loop_constants(m, w);
    form_right_hand_side(m, w);
    EXPECT_EQ(w.solve_vector[pseudo], 30.0f + w.rhs_accumulator[pseudo]);
}

TEST(Assembly, RowProviderScattersOneRow) {
    Assembled a(small_net());
    assemble_trial(*a.m, *a.w);
    std::vector<float> row(std::size_t(a.m->pipe_count) + 2, 0.0f);
    matx_get_row(rows_of(*a.w, a.m->pipe_count), std::span<float>(row), 2);
    EXPECT_EQ(row[2], -1.0f);
    EXPECT_EQ(row[4], 1.0f);
    EXPECT_EQ(row[1] + row[3] + row[5], 0.0f);
}

TEST(Assembly, JunctionWithAllPipesClosedIsTheEmptyRow) {
    Assembled a(small_net());
    Model& m = *a.m;
    EXPECT_EQ((assemble_trial(m, *a.w), first_empty_row(*a.w, m.pipe_count)), 0);
    m.PipeTable.closed[2] = 1;
    m.PipeTable.closed[4] = 1;
    assemble_trial(m, *a.w);
    EXPECT_EQ(first_empty_row(*a.w, m.pipe_count), 2);
}

// A chain of 1000 pipes (the largest network of the former fixed tables):
// NP = NJ = 1000 and the row starts need 1001.
constexpr int CHAIN = 1000;
TEST(Assembly, LargestSystemUsesAllRowStarts) {
    fixture::Net net;
    net.pipes.push_back({0, 1, 100, 1.0f, 100, 0, 100.0f});
    for (int j = 1; j < CHAIN; ++j) net.pipes.push_back({j, j + 1, 100, 1.0f, 100});
    Assembled a(net);
    ASSERT_EQ(a.m->pipe_count, CHAIN);
    EXPECT_EQ(assemble_trial(*a.m, *a.w), 0);
    EXPECT_EQ(a.w->row_start[CHAIN + 1], 1 + 1 + 2 * (CHAIN - 1));
    EXPECT_EQ(first_empty_row(*a.w, a.m->pipe_count), 0);
}

}  // namespace
