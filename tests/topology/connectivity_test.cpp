// The structural and open-path connectivity checks.
#include <gtest/gtest.h>

#include <ostream>

#include "records/file_units.h"
#include "tests/support/topology_generators.h"
#include "tests/support/network_builder.h"
#include "topology/topology.h"

namespace hydran {
namespace {

using testing::build_model;
using testing::PipeSpec;

// Only entries 1 to disconnected_count are read, so whatever the list holds past the count does
// not matter. The tests compare the result as a vector, so the order of the junctions counts too.
std::vector<int> disconnected_numbers(const Model& m) {
    std::vector<int> out;
    for (int k = 1; k <= m.topo.disconnected_count; ++k) out.push_back(m.topo.disconnected_list[k]);
    return out;
}

// Both marks must be zero after a failed check as well as a passed one, since the structure cases
// assert this either way.
bool all_flags_clear(const Model& m) {
    for (int j = 1; j <= m.junction_count; ++j)
        if (m.topo.node_reached[j] != 0 || m.topo.node_visited[j] != 0) return false;
    return true;
}

// A pipe is written as its two end numbers, 0 for a fixed grade end, then whether it is a PRV line
// and whether it is closed.
struct StructureCase {
    const char* name;
    std::vector<PipeSpec> pipes;
    std::vector<int> unreached;  // external numbers; empty = connected
};
// Failure messages and test listings show the case by its name.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

const std::vector<StructureCase>& structure_cases() {
    static const std::vector<StructureCase> cases = {
        {"TwoSystemsEachWithReservoir", {{0, 40}, {40, 50}, {0, 10}, {10, 20}, {20, 30}}, {40, 50}},
        {"PrvLineSplitsZones", {{0, 1}, {1, 2}, {2, 3, true}, {3, 4}}, {3, 4}},
        {"ClosedLineJoinsPrvZones", {{0, 1}, {1, 2}, {2, 3, true}, {3, 4}, {2, 4, false, true}}, {}},
        {"ClosedLinesCount", {{0, 1}, {1, 2}, {2, 3, false, true}}, {}},
        // Junction 1 is reached from below: the search reaches junctions
        // of higher and of lower indices than the one it scans.
        {"ChainNumberedBackwards", {{9, 0}, {9, 8}, {8, 7}, {7, 6}, {6, 5}, {5, 4}, {4, 3}, {1, 2}, {2, 3}}, {}},
        {"OneJunctionOneReservoir", {{0, 7}}, {}},
        {"FixedGradePipesDoNotJoinJunctions", {{0, 1}, {0, 2}}, {2}},
    };
    return cases;
}

class Structure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(Structure, ListsExactlyTheJunctionsThatDoNotReachJunctionOne) {
    const auto& c = GetParam();
    auto m = build_model(c.pipes);
    FileUnits io;
    bool connected = check_structure(*m, io);
    EXPECT_EQ(connected, c.unreached.empty());
    EXPECT_EQ(m->stop_flag, connected ? 0 : 1);
    EXPECT_EQ(disconnected_numbers(*m), c.unreached);
    EXPECT_TRUE(all_flags_clear(*m));
}

// GoogleTest builds the test name from the case name, so names must be unique within a list and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Structure, ::testing::ValuesIn(structure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenPathCase {
    const char* name;
    std::vector<PipeSpec> pipes;
    std::vector<int> cut_off;  // external numbers; empty = all fed
};
// Failure messages and test listings show the case by its name.
void PrintTo(const OpenPathCase& c, std::ostream* os) { *os << c.name; }

const std::vector<OpenPathCase>& open_path_cases() {
    static const std::vector<OpenPathCase> cases = {
        {"JunctionJoinedOnlyByClosedLines", {{0, 1}, {1, 2}, {2, 3, false, true}, {1, 3, false, true}}, {3}},
        {"OnlyReservoirPipeClosed", {{0, 1, false, true}, {1, 2}, {2, 3}}, {1, 2, 3}},
        {"SecondReservoirFeedsPastClosedLine", {{0, 1}, {1, 2, false, true}, {2, 0}}, {}},
        {"PrvLineFeedsItsZone", {{0, 1}, {1, 2, true}, {2, 3}, {1, 3, false, true}}, {}},
        {"ClosedPrvLineCutsItsZone", {{0, 1}, {1, 2, true, true}, {2, 3}, {1, 3, false, true}}, {2, 3}},
        {"OneJunctionOneReservoir", {{7, 0}}, {}},
    };
    return cases;
}

class OpenPaths : public ::testing::TestWithParam<OpenPathCase> {};

TEST_P(OpenPaths, EndsTheRunExactlyWhenAJunctionHasNoOpenPathToAFixedGrade) {
    const auto& c = GetParam();
    auto m = build_model(c.pipes);
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    if (c.cut_off.empty()) {
        EXPECT_NO_THROW(check_open_paths(*m, io));
        return;
    }
    // Caught by hand rather than with EXPECT_THROW, so that the kind can be read and the list
    // checked after the throw.
    try {
        check_open_paths(*m, io);
        FAIL() << "no exit";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.kind, RunEnd::Error);
    }
    EXPECT_EQ(disconnected_numbers(*m), c.cut_off);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenPaths, ::testing::ValuesIn(open_path_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenPaths, OnePassMayReachFarMoreThan320Junctions) {
    std::vector<PipeSpec> pipes{{0, 1}};
    // A star around junction 1: pipe k ends at junction k, so closing pipe 500 cuts off junction
    // 500 alone.
    for (int k = 2; k <= 999; ++k) pipes.push_back({1, k});
    auto m = build_model(pipes);
    FileUnits io;
    EXPECT_NO_THROW(check_open_paths(*m, io));
    m->PipeTable.closed[500] = 1;
    EXPECT_THROW(check_open_paths(*m, io), RunEnd);
    EXPECT_EQ(disconnected_numbers(*m), std::vector<int>{500});
}

TEST(OpenPaths, GridWithReservoirsPassesAndRepeatsAfterAChange) {
    auto m = build_model(testing::grid_network(10, 10, {0, 99}, 3));
    FileUnits io;
    ASSERT_TRUE(check_structure(*m, io));
    EXPECT_NO_THROW(check_open_paths(*m, io));
    // Close every pipe of one corner junction that is no reservoir's.
    const int corner = m->NodeNumberMap[testing::grid_node(5, 10, 0, 9)];
    // The junction's row runs up to the start of the next one, and its entries are signed pipe
    // indices, hence the absolute value.
    for (int e = m->JunctionTable.first_link[corner]; e < m->JunctionTable.first_link[corner + 1]; ++e)
        m->PipeTable.closed[std::abs(m->IncidenceList[e])] = 1;
    EXPECT_THROW(check_open_paths(*m, io), RunEnd);
    EXPECT_EQ(disconnected_numbers(*m), std::vector<int>{testing::grid_node(5, 10, 0, 9)});
    // With all pipes open again the same model must pass, so a failed check may leave nothing
    // behind that spoils the next.
    for (int p = 1; p <= m->pipe_count; ++p) m->PipeTable.closed[p] = 0;
    EXPECT_NO_THROW(check_open_paths(*m, io));
}

}  // namespace
}  // namespace hydran
