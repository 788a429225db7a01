// Tanks as the import writes them: outside an EPS an empty tank only fills
// and a full one only drains, checked on the report's flows; over an EPS a
// tank of a volume curve follows the curve, checked against the peer's
// levels.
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

// A tank narrow below and wide above (its volume curve: 0, 80, 600 and
// 2000 m3 at depths 0, 3, 6 and 10 m), filled from 2 m through both bends
// of the curve to full at 9 m: its level at every hour is the peer's
// (epanet-js), and it fills within a few seconds of the peer's 11.0719 h. A
// cylinder of its 10 m diameter would rise by 0.5 m an hour where this
// one rises by 1.76 m, and by 0.39 m where it slows to 0.39 m.
TEST(Tanks, FollowTheirVolumeCurveAsThePeersDo) {
    Scratch s;
    s.write("net.inp", read_text(std::string(HYDRAN_SOURCE_DIR) + "/tests/inp/fixtures/tank_volume_curve.inp"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat --eps", &err), 0) << err;
    EXPECT_EQ(err.find("approximat"), std::string::npos) << err;
    // The curve's depths above the tank's bottom at 40 m become grades.
    const std::string dat = read_text(s.dir / "net.dat");
    EXPECT_NE(dat.find("    49.00     41.00     10.00       .00    4\n     40.00       .00     43.00     80.00     46.00    600.00     50.00   2000.00\n"),
              std::string::npos)
        << dat;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    const double peer[] = {42.0000, 43.7581, 44.6374, 45.4998, 46.1711, 46.5834, 46.9917,
                           47.3959, 47.7961, 48.1922, 48.5843, 48.9724, 49.0000};
    std::map<int, double> level;  // the water surface at the start of each whole hour
    double filled_at = -1;
    for (size_t at = rpt.find("TIME FROM INITIATION OF EPS ="); at != std::string::npos;
         at = rpt.find("TIME FROM INITIATION OF EPS =", at + 1)) {
        const double hours = std::stod(rpt.substr(at + 29, 10));
        const size_t status = rpt.find("TANK NO.  CONN. PIPE", at);
        const size_t next = rpt.find("TIME FROM INITIATION OF EPS =", at + 1);
        if (status == std::string::npos || (next != std::string::npos && status > next)) continue;
        const std::string row = report_row(rpt.substr(status), "TANK NO.  CONN. PIPE", 1);
        const double surface = field(row, 4);
        if (std::fabs(hours - std::round(hours)) < 1e-6 && !level.count(int(std::round(hours))))
            level[int(std::round(hours))] = surface;
        if (filled_at < 0 && surface >= 49.0) filled_at = hours;
    }
    for (int h = 0; h <= 12; ++h) {
        SCOPED_TRACE(h);
        ASSERT_TRUE(level.count(h)) << rpt;
        EXPECT_NEAR(level[h], peer[h], 0.01);
    }
    EXPECT_NEAR(filled_at, 11.0719, 0.003);
    // Back to INP the tank has its bottom, levels and curve again.
    ASSERT_EQ(s.convert("net.dat back.inp"), 0);
    const std::string back = read_text(s.dir / "back.inp");
    EXPECT_NE(back.find("\t40\t2\t1\t9\t10\t0\tT1.v\n"), std::string::npos) << back;
    EXPECT_NE(back.find(" T1.v\t0\t0\n T1.v\t3\t80\n T1.v\t6\t600\n T1.v\t10\t2000\n"), std::string::npos) << back;
}

// A volume curve whose volume falls gives a level no single volume: a data
// error of the card set, reported, and the data set is not analysed.
TEST(Tanks, AVolumeCurveThatFallsIsADataError) {
    Scratch s;
    s.write("net.inp", read_text(std::string(HYDRAN_SOURCE_DIR) + "/tests/inp/fixtures/tank_volume_curve.inp"));
    ASSERT_EQ(s.convert("net.inp net.dat --eps"), 0);
    std::string dat = read_text(s.dir / "net.dat");
    const std::string curve = "     46.00    600.00     50.00   2000.00";
    ASSERT_NE(dat.find(curve), std::string::npos);
    dat.replace(dat.find(curve), curve.size(), "     46.00    600.00     50.00    500.00");
    s.write("bad.dat", dat);
    s.hydran("bad.dat bad.rpt");
    const std::string rpt = read_text(s.dir / "bad.rpt");
    EXPECT_NE(rpt.find(" *** THE VOLUME CURVE OF TANK  1 NEEDS TWO POINTS OR MORE, GRADES RISING AND VOLUMES NOT FALLING ***"),
              std::string::npos)
        << rpt;
    EXPECT_EQ(rpt.find("THE RESULTS ARE OBTAINED"), std::string::npos);
}

}  // namespace
