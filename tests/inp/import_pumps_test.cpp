// Pumps as the import writes them: power pumps scaled by the specific
// gravity both ways, multi-point curves followed from point to point, and
// speed patterns and settings, each against an independent solve of the
// pump's flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "network/input_checks.h"
#include "network/model.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/interpolated_curve.h"
#include "tests/support/read_text.h"

using namespace hydran;

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// A constant-power pump at specific gravity 0.85: the INP format's pump
// gives head 8.814 P / Q whatever the liquid, HYDRAN's 8.814 P / (0.85 Q),
// so 60 hp become 51 hp in the card images and 51 hp become 60 again.
TEST(Pumps, PowerPumpIsScaledByTheSpecificGravityBothWays) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", "", "[PUMPS]\n U1 B C POWER 60\n", " Specific Gravity 0.85\n"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_NE(err.find("power 60 written as 51"), std::string::npos) << err;
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
    ASSERT_TRUE(d.ok);
    EXPECT_FLOAT_EQ(d.m->PumpTable.power[1], 51.0f);
    ASSERT_EQ(s.convert("net.dat back.inp", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "back.inp").find("POWER 60\n"), std::string::npos) << read_text(s.dir / "back.inp");
    EXPECT_NE(err.find("power 51 written as 60"), std::string::npos) << err;
}

// A pump whose curve is flat where it works (200 to 800 GPM), far from the
// curve's middle: reservoir R1 at 0 ft -> pump U1 -> junction J (50 GPM)
// -> pipe P1 -> reservoir R2 at 90 ft.
const std::vector<std::pair<double, double>> FLAT_START_CURVE = {
    {0, 100}, {200, 99}, {400, 98.5}, {600, 98}, {800, 97.5}, {1000, 90}, {1200, 80}, {1400, 65}, {1600, 45}, {1800, 20}};

std::string flat_start_pump_network(const std::string& pumps, const std::string& r2, const std::string& more) {
    std::string points;
    for (const auto& [q, h] : FLAT_START_CURVE) points += " C1 " + std::to_string(q) + " " + std::to_string(h) + "\n";
    return "[JUNCTIONS]\n J 0 50\n[RESERVOIRS]\n R1 0\n R2 " + r2 + "\n[PIPES]\n P1 J R2 5000 10 120 0 Open\n" +
           "[PUMPS]\n U1 R1 J HEAD C1\n" + pumps + "[CURVES]\n" + points + more + "[OPTIONS]\n Units GPM\n[END]\n";
}

// The pump's flow with R2 at `lift` ft, found independently: the curve as
// the INP gives it (linear between its points) against the INP format's
// Hazen-Williams loss of P1 (4.727 L Q^1.852 / (C^1.852 D^4.871), in feet and
// cubic feet per second, 448.83 GPM a cfs), which
// carries the pump's flow less J's demand, by bisection. (The pump's own
// short line in the card set loses about 0.01 ft more.) At a relative speed
// s the curve is s^2 h(q / s), as the peer scales it.
double flat_start_pump_flow(double lift, double s = 1) {
    auto pipe_loss = [](double gpm) {
        return 4.727 * 5000 * std::pow(gpm / 448.83, 1.852) / (std::pow(120.0, 1.852) * std::pow(10.0 / 12, 4.871));
    };
    double low = 50, high = 1800;
    for (int k = 0; k < 60; ++k) {
        const double q = (low + high) / 2;
        (s * s * hydran::testing::interpolated_head(FLAT_START_CURVE, q / s) - pipe_loss(q - 50) > lift ? low : high) = q;
    }
    return low;
}

// The pump works at 503.0 GPM, on the flat part of its curve between the
// points at 400 and 600 GPM. The curve of ten points is written as it is,
// followed from point to point (the pump data record and the further
// points after it), so the conversion needs no --approximate and the pump
// runs within 0.2 % of the independent flow, in the report of the converted
// card images and in that of `hydran NET.inp`. U2, closed, keeps its ten
// points too.
TEST(Pumps, MultiPointCurveIsFollowedFromPointToPoint) {
    const auto& curve = FLAT_START_CURVE;
    Scratch s;
    s.write("net.inp", flat_start_pump_network(" U2 R1 J HEAD C1\n", "90", "[STATUS]\n U2 Closed\n"));
    const double expected = flat_start_pump_flow(90);
    ASSERT_NEAR(expected, 503.0, 0.1);

    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_EQ(err.find("fitted"), std::string::npos) << err;
    std::smatch m;
    const std::string map = read_text(s.dir / "net.map.csv");
    ASSERT_TRUE(std::regex_search(map, m, std::regex("\npump,(\\d+),U1,"))) << map;
    const std::string u1 = m[1];
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const std::string results = rpt.substr(std::min(rpt.size(), rpt.find("FLOWRATE  HEAD LOSS PUMP HEAD")));
    ASSERT_TRUE(std::regex_search(results, m, std::regex("\n +" + u1 + " +0 +1 +([0-9.]+) "))) << rpt;
    EXPECT_NEAR(std::stod(m[1]), expected, 0.002 * expected);
    EXPECT_EQ(rpt.find("IS OPERATING OUT OF RANGE"), std::string::npos);
    ASSERT_EQ(s.hydran("net.inp direct.rpt", &err), 0) << err;
    EXPECT_EQ(read_text(s.dir / "direct.rpt"), rpt);

    // Both pumps read back with every point of the curve.
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(d.ok);
    for (const char* id : {"U1", "U2"}) {
        ASSERT_TRUE(std::regex_search(map, m, std::regex(std::string("\npump,(\\d+),") + id + ","))) << map;
        const int k = d.m->PipeTable.pump_index[pipe_index_of(*d.m, std::stoi(m[1]))];
        ASSERT_GT(k, 0);
        ASSERT_EQ(d.m->PumpTable.curve_points[k], int(curve.size())) << id;
        const int first = d.m->PumpTable.curve_first[k];
        for (size_t j = 0; j < curve.size(); ++j) {
            EXPECT_NEAR(d.m->PumpCurve.flow[first + int(j)] * d.m->flow_factor, curve[j].first, 0.006) << id << j;
            EXPECT_NEAR(d.m->PumpCurve.head[first + int(j)], curve[j].second, 0.006) << id << j;
        }
        EXPECT_EQ(d.m->PumpTable.shutoff_head[k], 100.0f) << id;
    }
}

// Over a 3-hour EPS whose lift changes by the head pattern of R2, the pump
// follows its curve at every hour, to 0.2 % of the independent flow.
TEST(Pumps, MultiPointCurveIsFollowedOverTheWholeEps) {
    Scratch s;
    s.write("net.inp", flat_start_pump_network("", "90 HP", "[PATTERNS]\n HP 1 0.99 1.005\n[TIMES]\n Duration 3\n"));
    const double expected[] = {flat_start_pump_flow(90), flat_start_pump_flow(89.1), flat_start_pump_flow(90.45)};
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    std::smatch m;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const std::regex pump_line("\n +2 +0 +1 +([0-9.]+) ");  // U1 is pipe 2, after P1
    size_t hour = 0;
    for (size_t at = rpt.find("FLOWRATE  HEAD LOSS PUMP HEAD"); at != std::string::npos && hour < 3;
         at = rpt.find("FLOWRATE  HEAD LOSS PUMP HEAD", at + 1), ++hour) {
        const std::string table = rpt.substr(at, 400);
        ASSERT_TRUE(std::regex_search(table, m, pump_line)) << table;
        EXPECT_NEAR(std::stod(m[1]), expected[hour], 0.002 * expected[hour]) << "hour " << hour;
    }
    EXPECT_EQ(hour, 3u);
}

// A speed pattern (1, 0.95, 1.05, 0 by the hour) and a speed setting at
// 2.5 h (1.02) change the pump's data by full pipe records in the change
// sets: the pump runs at the independent flow of each speed, and at speed
// 0 it stands, closed, until the pattern starts it again at 4 h.
TEST(Pumps, SpeedPatternAndSpeedSettingsFollowTheirTimes) {
    Scratch s;
    std::string net = flat_start_pump_network("", "90", "[PATTERNS]\n SP 1 0.95 1.05 0\n[CONTROLS]\n LINK U1 1.02 AT TIME 2.5\n"
                                                        "[TIMES]\n Duration 4\n");
    net.replace(net.find(" U1 R1 J HEAD C1\n"), 17, " U1 R1 J HEAD C1 PATTERN SP\n");
    s.write("net.inp", net);
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    EXPECT_EQ(err.find("speed pattern"), std::string::npos) << err;
    EXPECT_EQ(err.find("setting control"), std::string::npos) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    // The solutions at 0, 1, 2, 2.5, 3 and 4 h, and the pump's speed there.
    const double speeds[] = {1, 0.95, 1.05, 1.02, 0, 1};
    std::smatch m;
    size_t k = 0;
    for (size_t at = rpt.find("FLOWRATE  HEAD LOSS PUMP HEAD"); at != std::string::npos && k < 6;
         at = rpt.find("FLOWRATE  HEAD LOSS PUMP HEAD", at + 1), ++k) {
        const std::string table = rpt.substr(at, 400);
        if (speeds[k] == 0) {
            EXPECT_NE(table.find(" LINE    2 IS CLOSED"), std::string::npos) << table;
            continue;
        }
        ASSERT_TRUE(std::regex_search(table, m, std::regex("\n +2 +0 +1 +([0-9.]+) "))) << table;
        const double expected = flat_start_pump_flow(90, speeds[k]);
        // At 0.95 the pump lifts little more than J's demand over the
        // reservoir, where the 0.01 ft that its short line loses is 0.1 GPM.
        EXPECT_NEAR(std::stod(m[1]), expected, 0.002 * expected + 0.15) << "solution " << k << ", speed " << speeds[k];
    }
    EXPECT_EQ(k, 6u);
}

}  // namespace
