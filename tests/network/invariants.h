// The structural invariants of the network model after the junction input.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "network/model.h"

namespace hydran::testing {

// How many junction rows a PRV line stands in. Data that give PRV lines
// between two junctions: both rows. Arbitrary data may put a PRV on a line
// with a fixed grade end (or on a line whose numbers were rejected); such a
// line stands only in the rows of the junctions it had.
enum class PrvLines { BetweenJunctions, AnyEnds };

inline void expect_model_invariants(const Model& m, PrvLines prv_lines = PrvLines::BetweenJunctions) {
    // A pipe whose numbers were rejected keeps no ends and no map entry; a
    // repeated number maps to the last pipe that has it.
    auto excluded = [&](int i) {
        bool prv = m.PrvInputMark[m.PipeTable.number[i]] == 101;
        return m.PipeTable.node1[i] == 0 && m.PipeTable.node2[i] == 0 && !prv;
    };
    for (int i = 1; i <= m.pipe_count; ++i) {
        int number = m.PipeTable.number[i];
        if (number <= 0 || excluded(i)) continue;
        int last = i;
        for (int k = i + 1; k <= m.pipe_count; ++k)
            if (m.PipeTable.number[k] == number && !excluded(k)) last = k;
        EXPECT_EQ(m.PipeNumberMap[number], last) << "pipe " << i;
    }
    for (int j = 1; j <= m.junction_count; ++j) {
        EXPECT_EQ(m.NodeNumberMap[m.JunctionTable.number[j]], j) << "junction " << j;
        if (j > 1) {
            EXPECT_LT(m.JunctionTable.number[j - 1], m.JunctionTable.number[j]);
        }
    }
    ASSERT_EQ(m.JunctionTable.first_link[m.junction_count + 1], m.incidence_count + 1);
    std::vector<int> seen(static_cast<std::size_t>(m.pipe_count) + 1);
    for (int j = 1; j <= m.junction_count; ++j) {
        int prev = 0;
        for (int e = m.JunctionTable.first_link[j]; e < m.JunctionTable.first_link[j + 1]; ++e) {
            int entry = m.IncidenceList[e];
            int i = std::abs(entry);
            ASSERT_GE(i, 1);
            ASSERT_LE(i, m.pipe_count);
            EXPECT_GT(i, prev) << "junction " << j << " run not ascending";
            prev = i;
            ++seen[i];
            bool prv = m.PrvInputMark[m.PipeTable.number[i]] == 101;
            if (entry > 0)
                EXPECT_TRUE(m.PipeTable.node1[i] == j || (prv && m.PipeTable.node1[i] == 0))
                    << "pipe " << i << " at junction " << j;
            else
                EXPECT_EQ(m.PipeTable.node2[i], j) << "pipe " << i;
        }
    }
    for (int i = 1; i <= m.pipe_count; ++i) {
        bool prv = m.PrvInputMark[m.PipeTable.number[i]] == 101;
        bool fixed = m.PipeTable.node1[i] == 0 || m.PipeTable.node2[i] == 0;
        if (excluded(i)) {
            EXPECT_EQ(seen[i], 0) << "pipe " << i;
            EXPECT_NE(m.PipeNumberMap[m.PipeTable.number[i]], i) << "pipe " << i;
            continue;
        }
        if (prv && prv_lines == PrvLines::AnyEnds) {
            EXPECT_LE(seen[i], 2) << "PRV pipe " << i << " in the incidence list";
            if (m.PipeTable.node2[i] != 0) {
                EXPECT_GE(seen[i], 1) << "PRV pipe " << i << " missing from the row of its second junction";
            }
        } else {
            int expected = prv ? 2 : fixed ? 1 : 2;
            EXPECT_EQ(seen[i], expected) << "pipe " << i << " in the incidence list";
        }
        EXPECT_EQ(m.PipeTable.topo_mark[i] == 2, prv || fixed) << "pipe " << i;
        EXPECT_EQ(m.PipeTable.closed[i], m.PipeTable.type_code[i] >= 2 ? 1 : 0) << "pipe " << i;
    }
}

}  // namespace hydran::testing
