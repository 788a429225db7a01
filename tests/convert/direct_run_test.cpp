// `hydran NET.inp REPORT`: an INP file runs as hydran-convert converts it,
// report and map file alike, and the import options on hydran's command
// line are checked as hydran-convert checks them.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;

// `hydran NET.inp REPORT` runs the network as hydran-convert converts it:
// the report of the converted card images, the map file beside the report,
// the same notes; a refusal ends with status 1 and its reason; the import
// options need an INP input and exclude each other as in hydran-convert.
TEST(DirectRun, AnInpFileRunsAsItsConvertedCardImages) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", "", "[PUMPS]\n U1 B C POWER 20\n[QUALITY]\n A 1\n[TIMES]\n Duration 3\n"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat converted.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.inp direct.rpt", &err), 0) << err;
    EXPECT_NE(err.find("hydran: note: water quality data ignored"), std::string::npos) << err;
    EXPECT_EQ(read_text(s.dir / "direct.rpt"), read_text(s.dir / "converted.rpt"));
    EXPECT_EQ(read_text(s.dir / "direct.map.csv"), read_text(s.dir / "net.map.csv"));

    ASSERT_EQ(s.convert("--eps net.inp eps.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("eps.dat converted_eps.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("--eps net.inp direct_eps.rpt", &err), 0) << err;
    EXPECT_EQ(read_text(s.dir / "direct_eps.rpt"), read_text(s.dir / "converted_eps.rpt"));
    // Periods of 30 minutes: twice the solutions of the hourly EPS.
    ASSERT_EQ(s.convert("--eps --period 30 net.inp half.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("half.dat converted_half.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("--eps --period 30 net.inp direct_half.rpt", &err), 0) << err;
    const std::string half = read_text(s.dir / "direct_half.rpt");
    EXPECT_EQ(half, read_text(s.dir / "converted_half.rpt"));
    auto solutions = [](const std::string& report) {
        int n = 0;
        for (std::size_t at = report.find("THE RESULTS ARE OBTAINED AFTER"); at != std::string::npos;
             at = report.find("THE RESULTS ARE OBTAINED AFTER", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(solutions(half), 2 * solutions(read_text(s.dir / "direct_eps.rpt")) - 1);

    s.write("cm.inp", fixture("", "", "", " Headloss C-M\n"));
    EXPECT_EQ(s.hydran("cm.inp cm.rpt", &err), 1);
    EXPECT_NE(err.find("hydran: cannot run cm.inp: [OPTIONS]: head loss law C-M"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(s.dir / "cm.rpt"));
    for (const char* args : {"--eps net.dat x.rpt", "--eps --time 2 net.inp x.rpt", "--time -1 net.inp x.rpt",
                             "net.inp net.inp", "--period 30 net.inp x.rpt", "--eps --period 0 net.inp x.rpt",
                             "--eps --period x net.inp x.rpt", "--eps --period -5 net.inp x.rpt",
                             "--eps --period 30 net.dat x.rpt", "--eps net.inp x.rpt --period"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(s.hydran(args), 2);
    }
    EXPECT_NE(read_text(s.dir / "net.inp").find("[PUMPS]"), std::string::npos);
}

// The rule records hold the INP's rules and setting controls: the network
// run from its converted data file reports as it does run directly, rule
// actions and all.
TEST(DirectRun, RulesRunAsTheirCardImages) {
    Scratch s;
    for (const char* name : {"pump_rules", "setting_controls"}) {
        SCOPED_TRACE(name);
        const std::string inp = read_text(fs::path(HYDRAN_SOURCE_DIR) / "tests/convert/rules" / (std::string(name) + ".inp"));
        s.write("net.inp", inp);
        std::string err;
        ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.dat converted.rpt", &err), 0) << err;
        ASSERT_EQ(s.hydran("--eps net.inp direct.rpt", &err), 0) << err;
        const std::string report = read_text(s.dir / "direct.rpt");
        EXPECT_EQ(report, read_text(s.dir / "converted.rpt"));
        EXPECT_NE(report.find(" RULES AND CONTROLS - RULES ARE LOOKED AT EVERY    .1000 HOURS"), std::string::npos);
        EXPECT_NE(report.find(" SETS PIPE "), std::string::npos);
    }
}

// The LINEPLOT files of an INP file's run are those of its converted card
// images, geometry included: that file is written as the records are read,
// so such a run reads them itself rather than going on from the import's
// reading of them. A run without them goes on from that reading and
// reports the same.
TEST(DirectRun, AnInpFileWritesTheLineplotFilesOfItsCardImages) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", " P3 C T 500 6 100\n",
                               "[TANKS]\n T 90 10 2 20 30 0\n[TIMES]\n Duration 3\n"));
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("--lineplot converted.res net.dat converted.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("--eps --lineplot direct.res net.inp direct.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("--eps net.inp plain.rpt", &err), 0) << err;
    const std::string report = read_text(s.dir / "converted.rpt");
    EXPECT_NE(report.find("THE RESULTS ARE OBTAINED AFTER"), std::string::npos) << report;
    EXPECT_EQ(read_text(s.dir / "direct.rpt"), report);
    EXPECT_EQ(read_text(s.dir / "plain.rpt"), report);
    const std::string geometry = read_text(s.dir / "converted.geo");
    EXPECT_FALSE(geometry.empty());
    EXPECT_EQ(read_text(s.dir / "direct.geo"), geometry);
    EXPECT_EQ(read_text(s.dir / "direct.res"), read_text(s.dir / "converted.res"));
}

}  // namespace

// The valve records run in memory (their fields ten columns wide) as the
// converted card images run: the fixtures of every control valve.
TEST(DirectRun, ControlValvesRunAsTheirConvertedCardImages) {
    for (const char* name : {"control_valves", "sustaining_valves"}) {
        SCOPED_TRACE(name);
        Scratch s;
        s.write("net.inp", read_text(fs::path(HYDRAN_SOURCE_DIR) / "tests/inp/fixtures" / (std::string(name) + ".inp")));
        std::string err;
        ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.dat converted.rpt", &err), 0) << err;
        ASSERT_EQ(s.hydran("net.inp direct.rpt", &err), 0) << err;
        const std::string report = read_text(s.dir / "direct.rpt");
        EXPECT_NE(report.find(" THERE IS A "), std::string::npos) << report;
        EXPECT_EQ(report, read_text(s.dir / "converted.rpt"));
    }
}
