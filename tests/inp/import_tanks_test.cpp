// Tanks outside an EPS as the import writes them: an empty tank only
// fills and a full one only drains, checked on the report's flows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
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

// Outside an EPS an empty tank can only fill and a full one only drain, as
// in the peer's first solution: a tank above the reservoir that starts
// empty feeds nothing, a full one below it takes nothing, and the
// reservoir alone meets the demand. Between its limits the same tank does
// deliver (or take) water.
TEST(Tanks, AnEmptyTankOnlyFillsAndAFullOneOnlyDrainsAtTimeZero) {
    struct Case {
        const char* name;
        double bottom, init, min, max;
        bool closed;
    };
    for (const Case& c : {Case{"empty above", 150, 0, 0, 20, true}, Case{"full below", 50, 20, 0, 20, true},
                          Case{"between above", 150, 10, 0, 20, false},
                          Case{"between below", 50, 10, 0, 20, false}}) {
        SCOPED_TRACE(c.name);
        Scratch s;
        char inp[512];
        std::snprintf(inp, sizeof inp,
                      "[JUNCTIONS]\n J 50 100\n[RESERVOIRS]\n R 100\n[TANKS]\n T %g %g %g %g 30 0\n"
                      "[PIPES]\n P R J 1000 12 100\n Q J T 1000 12 100\n[OPTIONS]\n Units GPM\n[END]\n",
                      c.bottom, c.init, c.min, c.max);
        s.write("net.inp", inp);
        std::string err;
        ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
        const std::string rpt = read_text(s.dir / "net.rpt");
        std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
        const double from_reservoir = field(report_row(rpt, "FLOWRATE  HEAD LOSS", number["P"]), 3);
        EXPECT_EQ(rpt.find("CHECK VALVE IN LINE NUMBER") != std::string::npos &&
                      rpt.find("IS CLOSED") != std::string::npos,
                  c.closed)
            << rpt;
        if (c.closed) EXPECT_NEAR(from_reservoir, 100.0, 0.01) << rpt;
        else EXPECT_GT(std::fabs(from_reservoir - 100.0), 50.0) << rpt;
    }
}

}  // namespace
