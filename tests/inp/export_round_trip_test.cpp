// The export and the import together: card images -> INP -> card images
// over the examples, both card sets read by the program's own input and
// compared element by element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "network/input_checks.h"
#include "network/model.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;
using namespace hydran;

namespace {

using hydran::testing::Scratch;
using hydran::testing::read_text;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// The slack is the sum of both tolerances: with the defaults, values near 100 may differ by 0.02 +
// 0.002 = 0.022. The absolute part lets a value near zero match zero, and a NaN on either side
// fails.
bool near(double a, double b, double rel = 2e-4, double abs = 2e-3) {
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + abs;
}

// Compares two models element by element, by external numbers.
void expect_same_network(const Model& a, const Model& b) {
    EXPECT_EQ(a.unit_code, b.unit_code);
    EXPECT_EQ(a.pipe_count, b.pipe_count);
    EXPECT_EQ(a.junction_count, b.junction_count);
    EXPECT_EQ(a.prv_count, b.prv_count);
    EXPECT_EQ(a.pump_count, b.pump_count);
    EXPECT_EQ(a.tank_count, b.tank_count);
    EXPECT_EQ(a.switch_count, b.switch_count);
    // Viscosities are small numbers, so the default absolute slack of 0.002 could hide a wrong
    // one; here the relative part decides.
    EXPECT_TRUE(near(a.viscosity, b.viscosity, 1e-4, 1e-12)) << a.viscosity << " " << b.viscosity;
    EXPECT_TRUE(near(a.specific_gravity, b.specific_gravity));
    // Tables are indexed from 1. The same pipe may stand at another index in b, so i is used only
    // with a and k only with b.
    for (int i = 1; i <= a.pipe_count; ++i) {
        int n = a.PipeTable.number[i];
        SCOPED_TRACE("pipe " + std::to_string(n));
        int k = b.PipeNumberMap[n];
        // A failed ASSERT leaves this function at once, so k = 0 is never used as an index below.
        ASSERT_GT(k, 0);
        // Index 0 means the end has no junction, as at a fixed grade. It is given as 0 instead of
        // being looked up, and comparing node1 with node1 also catches a pipe that comes back
        // reversed.
        auto node = [](const Model& m, int j) { return j ? int(m.JunctionTable.number[j]) : 0; };
        EXPECT_EQ(node(a, a.PipeTable.node1[i]), node(b, b.PipeTable.node1[k]));
        EXPECT_EQ(node(a, a.PipeTable.node2[i]), node(b, b.PipeTable.node2[k]));
        EXPECT_TRUE(near(a.PipeTable.length[i], b.PipeTable.length[k]));
        EXPECT_TRUE(near(a.PipeTable.diameter[i], b.PipeTable.diameter[k]));
        EXPECT_TRUE(near(a.PipeTable.roughness[i], b.PipeTable.roughness[k]));
        EXPECT_TRUE(near(a.PipeTable.minor_coef[i], b.PipeTable.minor_coef[k], 2e-3, 1e-6));
        EXPECT_TRUE(near(a.PipeTable.fixed_grade[i], b.PipeTable.fixed_grade[k]))
            << a.PipeTable.fixed_grade[i] << " " << b.PipeTable.fixed_grade[k];
        EXPECT_EQ(a.PipeTable.closed[i], b.PipeTable.closed[k]);
        EXPECT_EQ(a.PipeTable.type_code[i] >= 2, b.PipeTable.type_code[k] >= 2);
        // A PRV comes back closed against reverse flow, as the INP format's PRV is.
        if (is_prv_line(a, n))
            EXPECT_EQ(b.PipeTable.type_code[k], 1);
        else
            EXPECT_EQ(a.PipeTable.type_code[i] == 1, b.PipeTable.type_code[k] == 1);
        int pa = a.PipeTable.pump_index[i], pb = b.PipeTable.pump_index[k];
        // The pump indexes themselves may differ; what must agree is whether the pipe has a pump
        // at all.
        ASSERT_EQ(pa != 0, pb != 0);
        if (pa) {
            // An exponent of 0 marks a pump given by its power. Its curve fields are then left
            // uncompared, and only the power counts.
            EXPECT_EQ(a.PumpTable.exponent[pa] == 0, b.PumpTable.exponent[pb] == 0);
            if (a.PumpTable.exponent[pa] == 0) {
                EXPECT_TRUE(near(a.PumpTable.power[pa], b.PumpTable.power[pb]));
            } else {
                EXPECT_TRUE(near(a.PumpTable.exponent[pa], b.PumpTable.exponent[pb], 2e-3));
                EXPECT_TRUE(near(a.PumpTable.shutoff_head[pa], b.PumpTable.shutoff_head[pb]));
                EXPECT_TRUE(near(a.PumpTable.max_flow[pa], b.PumpTable.max_flow[pb]));
                // the curve itself, at half the largest flow
                double q = a.PumpTable.max_flow[pa] / 2;
                // The head is shutoff_head - coef * q^exponent. The coefficient is not compared
                // alone, because a slightly different exponent goes with a different coefficient
                // for the same curve. Both curves are taken at a's q, so the heads are comparable.
                EXPECT_TRUE(near(a.PumpTable.shutoff_head[pa] - a.PumpTable.coef[pa] * std::pow(q, a.PumpTable.exponent[pa]),
                                 b.PumpTable.shutoff_head[pb] - b.PumpTable.coef[pb] * std::pow(q, b.PumpTable.exponent[pb]),
                                 1e-3));
            }
        }
    }
    for (int j = 1; j <= a.junction_count; ++j) {
        int n = a.JunctionTable.number[j];
        SCOPED_TRACE("junction " + std::to_string(n));
        int k = b.NodeNumberMap[n];
        ASSERT_GT(k, 0);
        // The absolute slack is cut from 0.002 to 0.00001 so that a small demand that is lost or
        // changed still shows.
        EXPECT_TRUE(near(a.JunctionTable.base_demand[j], b.JunctionTable.base_demand[k], 2e-4, 1e-5));
        float ea = a.JunctionTable.elevation[j], eb = b.JunctionTable.elevation[k];
        // An elevation of exactly 0 in a is compared as 0.001; the default slack accepts either
        // 0.001 or 0 in b.
        EXPECT_TRUE(near(ea == 0 ? 0.001f : ea, eb));
    }
    for (int p = 1; p <= a.prv_count; ++p) {
        SCOPED_TRACE("PRV " + std::to_string(p));
        // PRVs may come back in another order, so the partner is searched for by its line. Without
        // a match q ends at prv_count + 1, which the assertion stops before the grade is read.
        int q = 1;
        while (q <= b.prv_count && b.PrvTable.line[q] != a.PrvTable.line[p]) ++q;
        ASSERT_LE(q, b.prv_count);
        EXPECT_TRUE(near(a.PrvTable.grade[p], b.PrvTable.grade[q]));
    }
    // Tanks, like the switches below, are matched by position, so their order has to survive the
    // round trip.
    for (int t = 1; t <= a.tank_count; ++t) {
        EXPECT_EQ(a.TankTable.pipe[t], b.TankTable.pipe[t]);
        EXPECT_TRUE(near(a.TankTable.max_elevation[t], b.TankTable.max_elevation[t]));
        EXPECT_TRUE(near(a.TankTable.min_elevation[t], b.TankTable.min_elevation[t]));
        EXPECT_TRUE(near(a.TankTable.diameter[t], b.TankTable.diameter[t]));
    }
    for (int s = 1; s <= a.switch_count; ++s) {
        EXPECT_EQ(a.SwitchTable.pipe[s], b.SwitchTable.pipe[s]);
        EXPECT_EQ(a.SwitchTable.junction[s], b.SwitchTable.junction[s]);
        EXPECT_EQ(a.SwitchTable.type[s] == 2, b.SwitchTable.type[s] == 2);
        // The two switch levels are compared as a lower and an upper one, so 115 and 112 match 112
        // and 115.
        EXPECT_TRUE(near(std::min(a.SwitchTable.value1[s], a.SwitchTable.value2[s]),
                         std::min(b.SwitchTable.value1[s], b.SwitchTable.value2[s])));
        EXPECT_TRUE(near(std::max(a.SwitchTable.value1[s], a.SwitchTable.value2[s]),
                         std::max(b.SwitchTable.value1[s], b.SwitchTable.value2[s])));
    }
}

// The parameter is the name of an example data set without its extension.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, CardImagesToInpAndBackGiveTheSameNetwork) {
    const std::string name = GetParam();
    Scratch s;
    fs::copy_file(fs::path(HYDRAN_SOURCE_DIR) / "examples" / (name + ".dat"), s.dir / "a.dat");
    std::string err;
    ASSERT_EQ(s.convert("a.dat b.inp", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "b.inp").find("HYDRAN's Hazen-Williams"), std::string::npos);
    // A name containing "eps", here town_eps, is converted back with --eps; the trailing space
    // keeps the flag apart from the file name.
    ASSERT_EQ(s.convert(std::string(name.find("eps") != std::string::npos ? "--eps " : "") + "b.inp c.dat", &err), 0)
        << err << read_text(s.dir / "b.inp");
    ReadSet a = read_data_set(s.dir / "a.dat", s.dir / "a.rpt");
    ReadSet c = read_data_set(s.dir / "c.dat", s.dir / "c.rpt");
    // Both reads must have succeeded before the models behind m are dereferenced.
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(c.ok) << read_text(s.dir / "c.rpt");
    expect_same_network(*a.m, *c.m);
}

// The last argument names each test after its example, so a failure shows which data set it came
// from.
INSTANTIATE_TEST_SUITE_P(Examples, RoundTrip,
                         ::testing::Values("town", "town_eps", "net2", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

namespace {

// The grade of every junction in the first junction table of a report.
std::map<int, double> junction_grades(const std::string& report) {
    // A report without the table heading gives an empty map, so callers have to check the size.
    std::map<int, double> grades;
    std::size_t at = report.find("JUNCTION NUMBER     DEMAND    GRADE LINE");
    if (at == std::string::npos) return grades;
    std::istringstream in(report.substr(report.find('\n', at) + 1));
    // The table ends at the first blank line, which keeps later tables out. Fields are cut by
    // position, counted from 0: the junction number in columns 5 to 9, the grade in 28 to 39.
    for (std::string line; std::getline(in, line) && line.find_first_not_of(' ') != std::string::npos;)
        grades[std::stoi(line.substr(5, 5))] = std::stod(line.substr(28, 12));
    return grades;
}

}  // namespace

// The valve records go out as INP valves, each in series with its line's
// pipe, and come back as valve records: the network read back solves to
// the same grades at every junction of the example.
TEST(RoundTrip, ValveRecordsGoOutAsValvesAndComeBack) {
    Scratch s;
    fs::copy_file(fs::path(HYDRAN_SOURCE_DIR) / "examples" / "valves.dat", s.dir / "a.dat");
    std::string err;
    ASSERT_EQ(s.convert("a.dat b.inp", &err), 0) << err;
    const std::string inp = read_text(s.dir / "b.inp");
    // The tabs on both sides make the valve type match as a whole field, not as part of an id or a
    // title.
    for (const char* valve : {"\tFCV\t", "\tPBV\t", "\tGPV\t"}) EXPECT_NE(inp.find(valve), std::string::npos) << inp;
    ASSERT_EQ(s.convert("b.inp c.dat", &err), 0) << err << inp;
    // Both card sets are solved and their grades compared, rather than their tables.
    ASSERT_EQ(s.hydran("a.dat a.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("c.dat c.rpt", &err), 0) << err;
    const auto a = junction_grades(read_text(s.dir / "a.rpt")), c = junction_grades(read_text(s.dir / "c.rpt"));
    // Without this count an empty map would let the loop below pass with nothing compared.
    ASSERT_EQ(a.size(), 5u);
    for (const auto& [number, grade] : a) {
        // Junctions are matched by number, and the check comes first because at() throws on a
        // missing key. Extra junctions in c are not looked at.
        ASSERT_TRUE(c.count(number)) << number;
        EXPECT_NEAR(c.at(number), grade, 0.05) << "junction " << number;
    }
}
