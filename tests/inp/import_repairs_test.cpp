// The repairs of the import: parts of the network that meet only at
// reservoirs or through PRVs are tied by closed pipes, each where the
// card set read back shows it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "network/model.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"

using namespace hydran;

namespace {

using hydran::testing::Scratch;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// Parts of the network that meet only at reservoirs or through PRVs are
// tied by closed pipes, each part to the parts before it (by their first
// junctions): across the first PRV, in INP order, that joins it to one of
// them, between that valve's own junctions; else from the network's first
// junction. Here part J1-J2 comes first; part J3-J4 has PRVs only to the
// later part J5-J6 and is tied from J1; J5-J6 is tied across V0 (listed
// before V1); J7's PRV V2 runs into the first part and ties it there.
TEST(Repairs, PartsAreTiedAcrossAPrvToAnEarlierPartElseFromTheFirstJunction) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n J1 100 10\n J2 90 20\n J3 100 10\n J4 90 20\n J5 80 5\n J6 80 5\n J7 95 5\n"
                       "[RESERVOIRS]\n R1 200\n R2 210\n R3 220\n"
                       "[PIPES]\n P1 R1 J1 1000 12 100\n P2 J1 J2 800 8 100\n P3 R2 J3 1000 12 100\n"
                       " P4 J3 J4 800 8 100\n P5 J5 J6 800 8 100\n P6 R3 J7 1000 12 100\n"
                       "[VALVES]\n V0 J3 J5 8 PRV 30 0\n V1 J4 J6 8 PRV 30 0\n V2 J7 J2 8 PRV 30 0\n"
                       "[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    const ReadSet back = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(back.ok);
    const Model& m = *back.m;
    std::vector<std::pair<int, int>> ties;
    const std::regex tie("pipe (\\d+) closed tie between parts of the network");
    for (std::sregex_iterator at(err.begin(), err.end(), tie), end; at != end; ++at) {
        const int k = m.PipeNumberMap[std::stoi((*at)[1])];
        ASSERT_GT(k, 0);
        EXPECT_EQ(m.PipeTable.closed[k], 1);
        ties.emplace_back(m.JunctionTable.number[m.PipeTable.node1[k]], m.JunctionTable.number[m.PipeTable.node2[k]]);
    }
    const std::vector<std::pair<int, int>> expected = {{1, 3}, {3, 5}, {7, 2}};
    EXPECT_EQ(ties, expected);
    EXPECT_EQ(s.hydran("net.dat net.rpt", &err), 0) << err;
}

}  // namespace
