// The options of an INP file as the import takes them: units, sections it
// does not know, the accuracy, and the INP format's Hazen-Williams law,
// checked against a hand-computed head loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;

// `Units SI` is read as LPS, as the INP format's own solver reads it; a
// section the converter does not know that holds only comments is noted; an
// accuracy coarser than the format's default 0.001 is tightened to it.
TEST(Options, SiUnitsAndACommentOnlySectionConvertWithANote) {
    Scratch s;
    s.write("net.inp", fixture("", "", "[BACKGROUND-NOTES]\n; nothing here\n", " Units SI\n Accuracy 0.1\n"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_NE(err.find("flow units SI read as LPS"), std::string::npos) << err;
    EXPECT_NE(err.find("[BACKGROUND-NOTES] at line 11 is no INP section; it holds no data"), std::string::npos) << err;
    std::string dat = read_text(s.dir / "net.dat");
    EXPECT_EQ(dat.substr(0, 5), "0   3");
    EXPECT_EQ(dat.substr(40, 10), "   .001000");
    EXPECT_NE(err.find("accuracy 0.1 tightened to 0.001"), std::string::npos) << err;
    // A's 10 L/s as 864 m3/d.
    EXPECT_NE(dat.find("\n   864.000   100.000"), std::string::npos) << dat;
}

// The printed grade of junction `number` in the first junction table.
double printed_junction_grade(const std::string& rpt, int number) {
    std::smatch m;
    const std::string table = rpt.substr(std::min(rpt.size(), rpt.find("  JUNCTION NUMBER")));
    if (!std::regex_search(table, m, std::regex("\n +" + std::to_string(number) + " +[-0-9.]+ +([-0-9.]+) ")))
        return -1.0;
    return std::stod(m[1]);
}

// A network from INP runs with the INP format's Hazen-Williams law,
// 4.727 L Q^1.852 / (C^1.852 D^4.871) in ft and cfs (in SI the same law
// taken through the units), which the option record of the card set asks
// for; without that code the same card set keeps the program's own law,
// 4.73 L Q^1.85 / (C^1.85 D^4.87) (10.666 in SI). One pipe from a reservoir
// at 200 to junction 1, by hand, to the printed hundredths.
TEST(Options, NetworksFromInpTakeTheInpHazenWilliamsLaw) {
    struct Case {
        const char* units;
        double demand, length, diameter_inp, c;  // INP units: flow, ft or m, in or mm
        double inp_loss, own_loss;
    };
    auto ft_loss = [](double k, double n, double dn, double length_ft, double q_cfs, double d_ft, double c) {
        return k * length_ft * std::pow(q_cfs, n) / (std::pow(c, n) * std::pow(d_ft, dn));
    };
    const double ft = 0.3048;
    const double us_q = 2.0, us_l = 5000, us_d = 1.0, us_c = 100;
    const double si_q = 0.1, si_l = 3000, si_d = 0.3, si_c = 80;
    const Case cases[] = {
        {"CFS", us_q, us_l, 12.0, us_c, ft_loss(4.727, 1.852, 4.871, us_l, us_q, us_d, us_c),
         ft_loss(4.73, 1.85, 4.87, us_l, us_q, us_d, us_c)},
        {"LPS", si_q * 1000, si_l, 300.0, si_c,
         ft * ft_loss(4.727, 1.852, 4.871, si_l / ft, si_q / (ft * ft * ft), si_d / ft, si_c),
         10.666 * si_l * std::pow(si_q, 1.85) / (std::pow(si_c, 1.85) * std::pow(si_d, 4.87))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_GT(std::fabs(c.inp_loss - c.own_loss), 0.1) << "the laws must differ in the printed digits";
        Scratch s;
        s.write("net.inp", "[JUNCTIONS]\n 1 0 " + std::to_string(c.demand) + "\n[RESERVOIRS]\n 2 200\n[PIPES]\n 1 2 1 " +
                               std::to_string(c.length) + " " + std::to_string(c.diameter_inp) + " " +
                               std::to_string(c.c) + "\n[OPTIONS]\n Units " + c.units + "\n[END]\n");
        std::string err;
        ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.dat net.rpt", &err), 0) << err;
        EXPECT_NEAR(printed_junction_grade(read_text(s.dir / "net.rpt"), 1), 200.0 - c.inp_loss, 0.011);
        // The same card set with a blank option record.
        std::string dat = read_text(s.dir / "net.dat");
        const std::string code = "    0    0    0    0    0    0    1\n";
        const std::size_t at = dat.find(code);
        ASSERT_NE(at, std::string::npos) << dat;
        s.write("own.dat", dat.replace(at, code.size(), "\n"));
        ASSERT_EQ(s.hydran("own.dat own.rpt", &err), 0) << err;
        EXPECT_NEAR(printed_junction_grade(read_text(s.dir / "own.rpt"), 1), 200.0 - c.own_loss, 0.011);
    }
}

}  // namespace
