// Pressure-driven demands (DEMAND MODEL PDA) as the import writes them and
// the program solves them: every junction delivers what the peer's
// solution delivers (in full, in part, nothing, and a supply left as it
// is), each part-served junction on the law at the report's own grade, and
// the report balances what the junctions draw against what the reservoirs
// give.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::field;
using hydran::testing::map_numbers;
using hydran::testing::read_text;
using hydran::testing::report_row;

// One reservoir feeding J1 through P1; from J1 a long thin pipe to J2 (part
// served), a short one up to J3 (below the minimum pressure: nothing), and
// in the SI case J4 below J1, which supplies water (a negative demand,
// which pressure does not drive).
constexpr const char* SI_NETWORK =
    "[JUNCTIONS]\n J1 60 10\n J2 70 20\n J3 97 5\n J4 50 -4\n[RESERVOIRS]\n R 100\n"
    "[PIPES]\n P1 R J1 1000 300 100\n P2 J1 J2 2000 100 100\n P3 J1 J3 100 150 100\n P4 J1 J4 500 100 100\n"
    "[OPTIONS]\n Units LPS\n Demand Model PDA\n Minimum Pressure 5\n Required Pressure 30\n[END]\n";
constexpr const char* US_NETWORK =
    "[JUNCTIONS]\n J1 150 100\n J2 200 300\n J3 295 50\n[RESERVOIRS]\n R 300\n"
    "[PIPES]\n P1 R J1 3000 12 100\n P2 J1 J2 6000 4 100\n P3 J1 J3 300 6 100\n"
    "[OPTIONS]\n Units GPM\n Demand Model PDA\n Minimum Pressure 5\n Required Pressure 40\n"
    " Pressure Exponent 0.6\n[END]\n";

struct Junction {
    const char* id;
    double elevation, full_demand;  // INP units
    double peer_demand, peer_head;  // the peer's solution (epanet-js), INP units
};

struct Case {
    const char* name;
    const char* inp;
    double flow_scale;        // card flow units per INP flow unit
    double pressure_per_head; // INP pressure unit per unit of head
    double minimum, required, exponent;
    std::vector<Junction> junctions;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"SI", SI_NETWORK, 86.4, 1.0, 5, 30, 0.5,
         {{"J1", 60, 10, 10.0, 99.8000},
          {"J2", 70, 20, 5.8134, 77.1123},
          {"J3", 97, 5, 0.0, 99.8000},
          {"J4", 50, -4, -4.0, 102.6380}}},
        {"US", US_NETWORK, 1.0, 0.4333, 5, 40, 0.6,
         {{"J1", 150, 100, 100.0, 299.3668}, {"J2", 200, 300, 100.9986, 224.6998}, {"J3", 295, 50, 0.0, 299.3668}}},
    };
    return all;
}

double report_value(const std::string& rpt, const char* line) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(rpt, m, std::regex(std::string(line) + "\\s*(-?[0-9.]+)"))) << line;
    return m.empty() ? NAN : std::stod(m[1]);
}

TEST(PressureDrivenDemands, DeliverThePeersDemandsInFullInPartAndNone) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.write("net.inp", c.inp);
        std::string err;
        ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
        EXPECT_EQ(err.find("approximat"), std::string::npos) << err;
        ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
        const std::string rpt = read_text(s.dir / "net.rpt");
        std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
        double drawn = 0;
        for (const Junction& j : c.junctions) {
            SCOPED_TRACE(j.id);
            const std::string row = report_row(rpt, "GRADE LINE", number[j.id]);
            ASSERT_FALSE(row.empty()) << rpt;
            const double demand = field(row, 1) / c.flow_scale, grade = field(row, 2);
            drawn += field(row, 1);
            EXPECT_NEAR(demand, j.peer_demand, 0.002 * std::fabs(j.full_demand) + 0.01 / c.flow_scale);
            EXPECT_NEAR(grade, j.peer_head, 0.01);
            // A junction served in part is on the law at its own pressure.
            const double p = (grade - j.elevation) * c.pressure_per_head;
            if (p > c.minimum && p < c.required && j.full_demand > 0) {
                EXPECT_NEAR(demand, j.full_demand * std::pow((p - c.minimum) / (c.required - c.minimum), c.exponent),
                            0.002 * j.full_demand);
            }
        }
        // What the junctions draw is what the reservoir gives, and the
        // summary counts the network's own pipes and fixed grade nodes.
        EXPECT_NEAR(report_value(rpt, "THE NET SYSTEM DEMAND ="), drawn, 0.02);
        EXPECT_NEAR(report_value(rpt, "THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES ="), drawn, 0.02);
        const int pipes = int(c.junctions.size());
        char summary[120];
        std::snprintf(summary, sizeof summary, "    THIS SYSTEM HAS%4d PIPES WITH%4d JUNCTIONS ,   0 LOOPS AND   1 FGNS",
                      pipes, pipes);
        EXPECT_NE(rpt.find(summary), std::string::npos) << rpt;
        EXPECT_TRUE(report_row(rpt, "FLOWRATE  HEAD LOSS", pipes + 1).empty()) << "a demand line in the pipe table";
    }
}

// The card set holds the values in a record of their own, announced by the
// option record, as pressure heads; it reads back, echoes, and goes back to
// INP as the options it came from.
TEST(PressureDrivenDemands, TravelThroughTheCardSetAndBack) {
    Scratch s;
    s.write("net.inp", US_NETWORK);
    ASSERT_EQ(s.convert("net.inp net.dat"), 0);
    const std::string dat = read_text(s.dir / "net.dat");
    // 5 and 40 psi are 11.53935 and 92.31480 ft of water.
    EXPECT_NE(dat.find("\n    0    0    0    0    0    0    1    1\n    .60000  11.53935  92.31480\n"), std::string::npos)
        << dat;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    EXPECT_NE(read_text(s.dir / "net.rpt")
                  .find("\n DEMANDS DRIVEN BY PRESSURE: NONE BELOW A PRESSURE HEAD OF    11.539, IN FULL FROM    92.315, "
                        "EXPONENT   .600\n"),
              std::string::npos);
    ASSERT_EQ(s.convert("net.dat back.inp"), 0);
    const std::string back = read_text(s.dir / "back.inp");
    EXPECT_NE(back.find(" Demand Model\tPDA\n Minimum Pressure\t5\n Required Pressure\t40\n Pressure Exponent\t0.6\n"),
              std::string::npos)
        << back;
}

// Values that leave the law without a meaning are a data error of the card
// set: reported, and the data set is not analysed.
TEST(PressureDrivenDemands, WithoutARangeOfPressuresAreADataError) {
    Scratch s;
    s.write("net.inp", US_NETWORK);
    ASSERT_EQ(s.convert("net.inp net.dat"), 0);
    for (const char* values : {"    .60000  92.31480  92.31480", "  -1.00000  11.53935  92.31480"}) {
        SCOPED_TRACE(values);
        std::string dat = read_text(s.dir / "net.dat");
        dat = std::regex_replace(dat, std::regex("    \\.60000  11\\.53935  92\\.31480"), values);
        s.write("bad.dat", dat);
        s.hydran("bad.dat bad.rpt");
        const std::string rpt = read_text(s.dir / "bad.rpt");
        EXPECT_NE(rpt.find(" *** PRESSURE DRIVEN DEMANDS NEED A POSITIVE EXPONENT AND A REQUIRED PRESSURE HEAD ABOVE "
                           "THE MINIMUM ***"),
                  std::string::npos)
            << rpt;
        EXPECT_EQ(rpt.find("THE RESULTS ARE OBTAINED"), std::string::npos);
    }
}

// Over an EPS the law follows the demand of each hour: a demand pattern
// that halves J2's demand, stops it, and restores it. Each hour's J2 is on
// the law of that hour's demand at its own grade, and delivers nothing
// while it asks nothing.
TEST(PressureDrivenDemands, FollowTheDemandOfEachHour) {
    Scratch s;
    std::string inp = US_NETWORK;
    inp = std::regex_replace(inp, std::regex(" J2 200 300\n"), " J2 200 300 half\n");
    inp = std::regex_replace(inp, std::regex("\\[OPTIONS\\]"),
                             "[PATTERNS]\n half 1 0.5 0 1\n[TIMES]\n Duration 3\n[OPTIONS]");
    s.write("net.inp", inp);
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat --eps", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const int j2 = map_numbers(s.dir / "net.map.csv")["J2"];
    const double factors[] = {1, 0.5, 0, 1};
    size_t at = 0;
    for (int hour = 0; hour < 4; ++hour) {
        SCOPED_TRACE(hour);
        at = rpt.find("JUNCTION NUMBER     DEMAND    GRADE LINE", at + 1);
        ASSERT_NE(at, std::string::npos) << rpt;
        const std::string row = report_row(rpt.substr(at), "GRADE LINE", j2);
        const double demand = field(row, 1), p = (field(row, 2) - 200) * 0.4333;
        const double full = 300 * factors[hour];
        const double law = p <= 5 ? 0 : p >= 40 ? full : full * std::pow((p - 5) / 35, 0.6);
        EXPECT_NEAR(demand, law, 0.002 * 300 + 0.01);
        if (factors[hour] == 0) {
            EXPECT_EQ(demand, 0.0);
        }
    }
    EXPECT_EQ(rpt.find("JUNCTION NUMBER     DEMAND    GRADE LINE", at + 1), std::string::npos);
}

// A junction below the minimum pressure at hour 0 (J3, nothing delivered)
// rises into the law at hour 1, when the reservoir's head pattern lifts it
// by 15 ft: the peer (epanet-js) then delivers 12.19 GPM there at a grade
// of 314.227 ft.
TEST(PressureDrivenDemands, RiseFromBelowTheMinimumIntoTheLaw) {
    Scratch s;
    std::string inp = US_NETWORK;
    inp = std::regex_replace(inp, std::regex(" R 300\n"), " R 300 rise\n");
    inp = std::regex_replace(inp, std::regex("\\[OPTIONS\\]"), "[PATTERNS]\n rise 1 1.05\n[TIMES]\n Duration 1\n[OPTIONS]");
    s.write("net.inp", inp);
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat --eps", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const int j3 = map_numbers(s.dir / "net.map.csv")["J3"];
    const size_t hour0 = rpt.find("JUNCTION NUMBER     DEMAND    GRADE LINE");
    ASSERT_NE(hour0, std::string::npos) << rpt;
    EXPECT_NEAR(field(report_row(rpt.substr(hour0), "GRADE LINE", j3), 1), 0.0, 0.01);
    const size_t hour1 = rpt.find("JUNCTION NUMBER     DEMAND    GRADE LINE", hour0 + 1);
    ASSERT_NE(hour1, std::string::npos) << rpt;
    const std::string row = report_row(rpt.substr(hour1), "GRADE LINE", j3);
    EXPECT_NEAR(field(row, 1), 12.19, 0.05) << row;
    EXPECT_NEAR(field(row, 2), 314.227, 0.01) << row;
}

}  // namespace
