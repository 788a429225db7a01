// The loop search: exact rows of small networks worked by hand, and the
// properties every equation structure must have on generated networks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "records/file_units.h"
#include "tests/support/topology_generators.h"
#include "tests/support/network_builder.h"
#include "tests/topology/structure_checks.h"
#include "topology/topology.h"

namespace hydran {
namespace {

using testing::build_model;
using testing::PipeSpec;
using testing::row;

struct HandCase {
    const char* name;
    std::vector<PipeSpec> pipes;
    std::vector<std::vector<int>> rows_after_junctions;  // rows NJ+1..NP
    std::vector<std::pair<int, int>> pseudo_loops;         // root, end pipe
};
// Failure messages and test listings show the case by its name.
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

// Rows worked out by hand from the search order.
const std::vector<HandCase>& hand_cases() {
    static const std::vector<HandCase> cases = {
        {"ParallelPipes", {{0, 1}, {1, 2}, {1, 2}}, {{2, -3}}, {}},
        {"ParallelPipesReversed", {{0, 1}, {2, 1}, {1, 2}}, {{2, 3}}, {}},
        {"TreeWithTwoReservoirs", {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{1, 2, 3, 4}}, {{1, 4}}},
        {"TreeWithOneReservoir", {{0, 10}, {10, 20}, {10, 30}}, {}, {}},
        {"ReservoirAtNodeOne", {{5, 0}, {5, 7}, {7, 0}}, {{-1, 2, 3}}, {{1, 3}}},
        {"DeadEndBranchPruned", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {3, 5}}, {{2, 3, 4, 5}}, {}},
        // PRV line 1 -> 2 is the first fixed grade pipe; a closed line
        // joins the zones.
        {"PrvLineIsRoot",
         {{1, 2, true}, {0, 1}, {2, 3}, {3, 0}, {1, 3, false, true}},
         {{1, 3, 4}, {1, -2, 3, -5}},
         {{1, 4}, {1, 2}}},
        // Square with a diagonal: the loop through pipe 2 takes the
        // diagonal; junction 2 is then left with pipe 3 alone, which is
        // pruned, and the loop through pipe 4 closes over the diagonal.
        {"SquareWithDiagonal",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 3}},
         {{2, 3, -6}, {4, 5, 6}},
         {}},
    };
    return cases;
}

class HandRows : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandRows, GivesTheRowsWorkedByHand) {
    const HandCase& c = GetParam();
    auto m = build_model(c.pipes);
    auto junction_rows = testing::junction_rows_of(*m);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    const int nj = m->junction_count;
    ASSERT_EQ(m->equation_count, m->pipe_count);
    for (std::size_t k = 0; k < c.rows_after_junctions.size(); ++k)
        EXPECT_EQ(row(*m, nj + 1 + static_cast<int>(k)), c.rows_after_junctions[k]) << "row " << nj + 1 + k;
    for (std::size_t k = 0; k < c.pseudo_loops.size(); ++k) {
        EXPECT_EQ(m->PseudoLoopTable.root_pipe[static_cast<int>(k) + 1], c.pseudo_loops[k].first);
        EXPECT_EQ(m->PseudoLoopTable.fgn_pipe[static_cast<int>(k) + 1], c.pseudo_loops[k].second);
    }
    EXPECT_EQ(testing::structure_fault(*m, junction_rows), "");
    EXPECT_EQ(m->stop_flag, 0);
    // Every pipe is accounted for at the end.
    for (int p = 1; p <= m->pipe_count; ++p) EXPECT_EQ(m->PipeTable.topo_mark[p], 1) << p;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandRows, ::testing::ValuesIn(hand_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct GeneratedCase {
    const char* name;
    std::vector<PipeSpec> pipes;
};
// Failure messages and test listings show the case by its name.
void PrintTo(const GeneratedCase& c, std::ostream* os) { *os << c.name; }

std::vector<GeneratedCase> generated_cases() {
    using namespace testing;
    return {
        {"Grid2x2", grid_network(2, 2, {0}, 1)},
        {"Grid3x4", grid_network(3, 4, {5}, 2)},
        {"Grid5x5ThreeReservoirs", grid_network(5, 5, {0, 12, 24}, 3)},
        {"Grid6x8TwoReservoirs", grid_network(6, 8, {7, 40}, 4)},
        {"Grid8x8", grid_network(8, 8, {63}, 5)},
        {"Grid4x9ReservoirTwiceAtOneNode", grid_network(4, 9, {3, 3, 20}, 6)},
        {"Tree30", tree_network(30, 1, 7)},
        {"Tree40ThreeReservoirs", tree_network(40, 3, 8)},
        {"PrvZones", prv_zone_network(3, 1, false, 9)},
        {"PrvZonesTwoPrvsTwoReservoirs", prv_zone_network(4, 2, true, 10)},
    };
}

class Generated : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(Generated, RowsArePathsLoopsAreShortestAndSystemHasFullRank) {
    auto m = build_model(GetParam().pipes);
    auto junction_rows = testing::junction_rows_of(*m);
    auto expected = testing::expected_loops(*m);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(testing::structure_fault(*m, junction_rows), "");
    const int nj = m->junction_count, np = m->pipe_count, nf = m->fgn_count;
    const int loops = np - nj - nf + 1;
    ASSERT_EQ(static_cast<int>(expected.size()), loops);
    for (int k = 0; k < loops; ++k) {
        auto r = row(*m, nj + nf + k);
        EXPECT_EQ(static_cast<int>(r.size()), expected[static_cast<std::size_t>(k)].length) << "loop " << k;
        EXPECT_NE(std::find(r.begin(), r.end(), expected[static_cast<std::size_t>(k)].chord), r.end())
            << "loop " << k << " lacks its chord with sign +";
    }
    EXPECT_EQ(testing::structure_rank(*m), np);
}

INSTANTIATE_TEST_SUITE_P(Networks, Generated, ::testing::ValuesIn(generated_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopSearch, LargeGridGivesSoundRowsAndLoopCount) {
    auto m = build_model(testing::grid_network(20, 25, {0, 499, 260}, 11));
    auto junction_rows = testing::junction_rows_of(*m);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(testing::structure_fault(*m, junction_rows), "");
    finish_topology(*m, io, TopologyEnd::Searched);
    EXPECT_EQ(m->loop_count, 24 * 19);
    EXPECT_EQ(m->stop_flag, 0);
}

TEST(LoopSearch, PipeFromAJunctionBackToItselfIsALoopOfItsOwn) {
    auto m = build_model({{0, 1}, {1, 2}, {2, 2}});
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(m->equation_count, 3);
    EXPECT_EQ(row(*m, 3), std::vector<int>{3});
}

TEST(LoopSearch, NoFixedGradeNodeIsADataErrorWithoutSearch) {
    auto m = build_model({{1, 2}, {2, 3}, {3, 1}});
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    EXPECT_FALSE(build_equation_structure(*m, io));
    EXPECT_EQ(m->stop_flag, 1);
    EXPECT_EQ(m->equation_count, m->junction_count);
}

TEST(LoopSearch, InconsistentPipeDataFailsTheRelationship) {
    // A pipe with two fixed grade ends lies in no row.
    auto m = build_model({{0, 1}, {1, 2}, {0, 0}});
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    finish_topology(*m, io, TopologyEnd::Searched);
    EXPECT_EQ(m->equation_count, 2);
    EXPECT_EQ(m->stop_flag, 1);
}

TEST(LoopSearch, RowsGrowAsLongAsTheNetworkAsks) {
    // A chain of 800 junctions with 79 reservoirs at its far end: every
    // pseudo-loop runs the whole chain, root pipe and end pipe included
    // (801 entries each), far beyond the 7500 entries the list once held.
    std::vector<PipeSpec> pipes{{0, 1}};
    for (int k = 1; k < 800; ++k) pipes.push_back({k, k + 1});
    for (int k = 0; k < 79; ++k) pipes.push_back({800, 0});
    auto m = build_model(pipes);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(m->equation_count, m->pipe_count);
    EXPECT_EQ(m->incidence_count, 2 * 799 + 1 + 79 + 79 * 801);
    for (int k = 1; k <= 79; ++k) {
        std::vector<int> r = row(*m, 800 + k);
        ASSERT_EQ(r.size(), 801u) << "pseudo-loop " << k;
        EXPECT_EQ(std::abs(r.front()), 1);
        EXPECT_EQ(std::abs(r.back()), 800 + k);
    }
}

TEST(LoopSearch, EveryFixedGradeNodeBeyondTheFirstClosesAPseudoLoop) {
    // 81 reservoirs on a chain of 81 junctions (the pseudo-loop table
    // once held 80): 80 pseudo-loops, each between the first reservoir
    // and one further.
    std::vector<PipeSpec> pipes;
    for (int k = 1; k <= 81; ++k) pipes.push_back({0, k});
    for (int k = 1; k < 81; ++k) pipes.push_back({k, k + 1});
    auto m = build_model(pipes);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(m->equation_count, m->pipe_count);
    for (int k = 1; k <= 80; ++k) {
        EXPECT_EQ(m->PseudoLoopTable.root_pipe[k], 1);
        EXPECT_EQ(m->PseudoLoopTable.fgn_pipe[k], k + 1);
    }
}

// Beyond the classic capacity, a network with a fixed grade node at every
// junction (emitters, each a pipe to the atmosphere): each pseudo-loop
// ends at a fixed grade pipe already in a row next to it, so its row holds
// its own pipe, a tree pipe and that pipe, and the rows stay as many
// entries as the network has pipes, where rows back to the first fixed
// grade pipe would run across the grid. The rows are still paths between
// fixed grade nodes, and all of them together still fix every flow.
TEST(LoopSearch, BeyondTheClassicCapacityPseudoLoopsEndAtTheNearestFixedGrade) {
    const int side = 20;
    auto pipes = testing::grid_pipes(side, side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) pipes.push_back({testing::grid_node(5, side, r, c), 0});
    testing::shuffle_pipes(pipes, 12);
    auto m = build_model(pipes);
    ASSERT_GT(m->pipe_count, CLASSIC_PIPE_CAPACITY);
    auto junction_rows = testing::junction_rows_of(*m);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    ASSERT_TRUE(build_equation_structure(*m, io));
    EXPECT_EQ(testing::structure_fault(*m, junction_rows), "");
    const int nj = m->junction_count, nf = m->fgn_count;
    int entries = 0;
    for (int k = 1; k <= nf - 1; ++k) entries += static_cast<int>(row(*m, nj + k).size());
    EXPECT_LE(entries, 3 * (nf - 1));
    EXPECT_EQ(testing::structure_rank(*m), m->pipe_count);
}

}  // namespace
}  // namespace hydran
