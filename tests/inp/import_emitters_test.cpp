// Emitters as the import writes them, pipes to the atmosphere: each passes
// the flow its coefficient gives at the junction's printed pressure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::read_text;
using hydran::testing::map_numbers;
using hydran::testing::report_row;
using hydran::testing::field;

// An emitter is a pipe to a fixed grade at its junction's elevation whose
// minor loss passes C·p^0.5 at the junction's pressure p: checked on the
// report's own pressure and flow, in US and SI units, with the junction
// below the reservoir (outflow) and above it (inflow from the atmosphere,
// or none where the file forbids backflow), and with the pipe's flow equal
// to the emitter's and the junction's demand.
TEST(Emitters, PassTheirFlowAtTheJunctionsPressure) {
    struct Case {
        const char* name;
        const char* units;
        double elevation, coefficient;
        const char* backflow;
        int diameter;         // in or mm
        double pressure_unit; // the INP's pressure unit in the report's: psi in psi, m in kg/cm²
        double flow_scale;    // card flow units per INP flow unit
        int sign;
    };
    for (const Case& c : {Case{"GPM outflow", "GPM", 0, 40, "", 12, 1.0, 1, 1},
                          Case{"LPS outflow", "LPS", 10, 1.5, "", 300, 0.1, 86.4, 1},
                          Case{"GPM inflow", "GPM", 150, 40, "", 12, 1.0, 1, -1},
                          Case{"GPM no backflow", "GPM", 150, 40, " Emitter Backflow No\n", 12, 1.0, 1, 0}}) {
        SCOPED_TRACE(c.name);
        Scratch s;
        char inp[512];
        std::snprintf(inp, sizeof inp,
                      "[JUNCTIONS]\n J %g 25\n[RESERVOIRS]\n R 100\n[PIPES]\n P R J 1000 %d 100\n"
                      "[EMITTERS]\n J %g\n[OPTIONS]\n Units %s\n%s[END]\n",
                      c.elevation, c.diameter, c.coefficient, c.units, c.backflow);
        s.write("net.inp", inp);
        std::string err;
        ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
        const std::string rpt = read_text(s.dir / "net.rpt"), map = read_text(s.dir / "net.map.csv");
        std::smatch made;
        ASSERT_TRUE(std::regex_search(map, made, std::regex("# pipe (\\d+) emitter of junction J"))) << map;
        std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
        const double pressure = field(report_row(rpt, "GRADE LINE", number["J"]), 4);
        const double emitted = field(report_row(rpt, "FLOWRATE  HEAD LOSS", std::stoi(made[1])), 3) / c.flow_scale;
        const double fed = field(report_row(rpt, "FLOWRATE  HEAD LOSS", number["P"]), 3) / c.flow_scale;
        const double p = pressure / c.pressure_unit;
        const double expected = c.sign == 0 ? 0.0 : c.sign * c.coefficient * std::sqrt(std::fabs(p));
        EXPECT_EQ(pressure > 0, c.sign > 0) << rpt;
        EXPECT_NEAR(emitted, expected, 0.002 * std::fabs(expected) + 0.02) << rpt;
        EXPECT_NEAR(fed, emitted + 25.0, 0.02) << rpt;
    }
}

}  // namespace

namespace {

// The peer reads emitters at junctions only: one at a tank or a reservoir
// changes nothing in its solution (epanet-js: 57.5937 L/s in P1 with or
// without them), so the import leaves them out with a note, without
// --approximate, and solves what the peer solves.
TEST(Emitters, AtATankOrReservoirAreLeftOutAsThePeerLeavesThem) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n J 10 5\n[RESERVOIRS]\n R 60\n[TANKS]\n T 30 5 0 10 10 0\n"
            "[PIPES]\n P1 R J 500 200 100\n P2 J T 500 200 100\n[EMITTERS]\n T 5\n R 3\n[OPTIONS]\n Units LPS\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_NE(err.find("emitter at tank T left out"), std::string::npos) << err;
    EXPECT_NE(err.find("emitter at reservoir R left out"), std::string::npos) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const int p1 = map_numbers(s.dir / "net.map.csv")["P1"];
    EXPECT_NEAR(field(report_row(rpt, "FLOWRATE  HEAD LOSS", p1), 3) / 86.4, 57.5937, 0.05) << rpt;
}

}  // namespace
