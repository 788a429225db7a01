// A card set written by hydran-convert, exported to INP and imported again,
// is the same card set, record for record: steady states and EPS, tanks on
// junctions of their own (no pipe of length 0 in the INP), pump curves by
// the points of their records. Only the title's line that names the source
// file differs. C-Town, whose converted card set has elements of the
// converter's own (check valve and valve connections), is checked to read
// back at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::read_text;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class Work {
public:
    Work() {
        char pattern[] = "/tmp/hydran_trip_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    ~Work() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // hydran-convert ARGS here; its standard error on failure.
    bool convert(const std::string& args, std::string& err) const {
        std::string cmd = "cd '" + dir_.string() + "' && '" CONVERT_EXE "' " + args + " 2> err.txt";
        int status = std::system(cmd.c_str());
        err = read_text(dir_ / "err.txt");
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string read(const std::string& name) const { return read_text(dir_ / name); }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

// The records of two card sets that differ, but for the fourth (the title
// line naming the file converted).
std::vector<std::string> differing_records(const std::string& a, const std::string& b) {
    const auto la = lines_of(a), lb = lines_of(b);
    std::vector<std::string> differ;
    if (la.size() != lb.size()) differ.push_back(std::to_string(la.size()) + " records, then " + std::to_string(lb.size()));
    for (size_t k = 0; k < std::min(la.size(), lb.size()); ++k) {
        if (k == 3 || la[k] == lb[k]) continue;
        differ.push_back("record " + std::to_string(k + 1) + ": '" + la[k] + "' then '" + lb[k] + "'");
    }
    return differ;
}

// The option record of a card set with the program's own head-loss laws
// and the one it comes back with from INP, which holds only the INP
// format's laws.
const std::string OWN_LAWS_BACK_AS_INP_LAWS = "' then '    0    0    0    0    0    0    1'";

void expect_round_trip(const Work& w, const std::string& cards, const std::string& options, bool exact,
                       bool own_laws = false) {
    std::string err;
    ASSERT_TRUE(w.convert("first.dat back.inp", err)) << err;
    ASSERT_TRUE(w.convert(options + " back.inp again.dat", err)) << err;
    if (!exact) return;
    int law_records = 0;
    for (const std::string& d : differing_records(cards, w.read("again.dat"))) {
        const bool law = own_laws && d.size() > OWN_LAWS_BACK_AS_INP_LAWS.size() &&
                         d.compare(d.size() - OWN_LAWS_BACK_AS_INP_LAWS.size(), std::string::npos,
                                   OWN_LAWS_BACK_AS_INP_LAWS) == 0 &&
                         d.find(": '' then") != std::string::npos;
        if (law) {
            ++law_records;
        } else {
            ADD_FAILURE() << d;
        }
    }
    if (own_laws) {
        EXPECT_EQ(law_records, 1) << "the option record comes back asking for the INP laws";
    }
}

TEST(RoundTripText, ExamplesWrittenByTheConverterComeBackRecordForRecord) {
    // town_eps.dat was written by an earlier converter (see examples/README.md);
    // these three were written before the option record's head-loss code,
    // with the program's own laws.
    for (const char* name : {"town", "net2", "net3"}) {
        SCOPED_TRACE(name);
        Work w;
        const std::string cards = read_text(fs::path(HYDRAN_SOURCE_DIR) / "examples" / (std::string(name) + ".dat"));
        ASSERT_FALSE(cards.empty());
        std::ofstream(w.path() / "first.dat", std::ios::binary) << cards;
        expect_round_trip(w, cards, "", true, true);
    }
}

// The public example networks as EPS, with tanks whose level a control
// watches (each on a junction of its own, joined by a pipe of no length),
// demand factors (Net1), specific demand changes (Net2, Net3) and pump
// curves of three points (Net1, Net3).
TEST(RoundTripText, EpsOfTheExampleNetworksComesBackRecordForRecord) {
    const fs::path networks = fs::path(HYDRAN_SOURCE_DIR) / ".." / "shared" / "networks";
    if (!fs::exists(networks / "Net1.inp")) GTEST_SKIP() << "no " << networks.string() << " here";
    for (const char* name : {"Net1", "Net2", "Net3", "c-town"}) {
        if (!fs::exists(networks / (std::string(name) + ".inp"))) continue;
        SCOPED_TRACE(name);
        Work w;
        std::string err;
        ASSERT_TRUE(w.convert("--eps --approximate '" + (networks / (std::string(name) + ".inp")).string() +
                                  "' first.dat",
                              err))
            << err;
        expect_round_trip(w, w.read("first.dat"), "--eps --approximate",
                          std::string(name) != "c-town");
        if (std::string(name) == "Net3") {
            // Pump 335's curve as the INP gave it, not points of its fit.
            const std::string inp = w.read("back.inp");
            EXPECT_NE(inp.find(" 335\t0\t200\n 335\t8000\t138\n 335\t14000\t86\n"), std::string::npos) << inp;
        }
    }
}

// Rules and setting controls come back as [RULES] and [CONTROLS] and are
// imported again as the same rule records: the rule and clock time
// fixtures record for record; the setting controls' set with the same
// records (its PRV's line moves among the pipe records).
TEST(RoundTripText, RulesAndSettingControlsComeBack) {
    const fs::path rules = fs::path(HYDRAN_SOURCE_DIR) / "tests" / "convert" / "rules";
    for (const char* name : {"pump_rules", "setting_controls", "clock_controls"}) {
        SCOPED_TRACE(name);
        const bool exact = std::string(name) != "setting_controls";
        Work w;
        std::string err;
        ASSERT_TRUE(w.convert("--eps '" + (rules / (std::string(name) + ".inp")).string() + "' first.dat", err)) << err;
        const std::string first = w.read("first.dat");
        // The LOW rule of priority 5, and the five setting controls.
        const char* record = std::string(name) == "pump_rules" ? "    3    1    0     5.000    0\n" : "    1    1    0      .000    1\n";
        ASSERT_NE(first.find(record), std::string::npos) << first;
        expect_round_trip(w, first, "--eps", exact);
        auto sorted = [](const std::string& text) {
            std::vector<std::string> l = lines_of(text);
            l.erase(l.begin() + 3);  // the title line naming the file converted
            std::sort(l.begin(), l.end());
            return l;
        };
        EXPECT_EQ(sorted(first), sorted(w.read("again.dat")));
        const std::string back = w.read("back.inp");
        const std::string expected = std::string(name) == "pump_rules"
                                         ? "[RULES]\nRULE 1\nIF SYSTEM CLOCKTIME >= 22\nOR SYSTEM CLOCKTIME < 6\n"
                                     : std::string(name) == "clock_controls"
                                         ? "[CONTROLS]\n LINK 3 CLOSED AT CLOCKTIME 7.5\n LINK 3 OPEN AT CLOCKTIME 21\n"
                                         : "[CONTROLS]\n LINK 7 0.64 IF NODE 1 ABOVE 20\n";
        EXPECT_NE(back.find(expected), std::string::npos) << back;
    }
}

// A TCV comes in as its line's minor loss and goes out as a plain pipe,
// whose INP setting is its roughness: the rules and controls that set the
// loss are left out of the INP with a note, not written as settings.
TEST(RoundTripText, RulesOnATcvsLossAreLeftOutOfTheInpWithANote) {
    const fs::path rules = fs::path(HYDRAN_SOURCE_DIR) / "tests" / "convert" / "rules";
    Work w;
    std::string err;
    ASSERT_TRUE(w.convert("--eps '" + (rules / "tcv_rules.inp").string() + "' first.dat", err)) << err;
    ASSERT_TRUE(w.convert("first.dat back.inp", err)) << err;
    const std::string back = w.read("back.inp");
    EXPECT_EQ(back.find("SETTING IS"), std::string::npos) << back;
    EXPECT_EQ(back.find(" IF NODE "), std::string::npos) << back;
    for (const char* note : {"control 1: sets the minor loss of line", "rule 2: sets the minor loss of line",
                             "rule 3: sets the minor loss of line"})
        EXPECT_NE(err.find(note), std::string::npos) << note << "\n" << err;
}

// A tank of a volume curve on a line of its own (length 10) stands in the
// INP at the curve's first grade (40), below its lowest level (41): the
// control on its level (grade 46) goes out counted from that same bottom,
// and comes back as the grade it was.
TEST(RoundTripText, LevelControlOnATankOfAVolumeCurveCountsFromTheTanksBottom) {
    Work w;
    std::ofstream(w.path() / "first.dat", std::ios::binary)
        << "1   3    5    4    0    0    0    0  200   .001000  1.000000  .0000000    0    1\n"
           "volume curve tank\n\n"
           "2-HOUR EPS\n"
           "0   3    4    800.00    200.00  100.0000      .000      .000      .000         3\n"
           "0   4    1    500.00    200.00  100.0000      .000      .000      .000         4\n"
           "0   2    3       .01    300.00  140.0000      .000      .000      .000         5\n"
           "0   0    1     10.00    200.00  140.0000      .000      .000    42.000         1\n"
           "0   0    2   2000.00    300.00  100.0000      .000      .000    70.000         2\n"
           "      .000    40.000    1\n"
           "   259.200    10.000    2\n"
           "      .000    12.000    3\n"
           "   172.800    12.000    4\n"
           "\n"
           "    0    0    0    0    0    0    1    0    1\n"
           "    5    1   864.000\n"
           "    2.0000    1.0000    1    0    0    0    1    1     .1000\n"
           "    1     49.00     41.00     10.00       .00    4\n"
           "     40.00       .00     43.00     80.00     46.00    600.00     50.00   2000.00\n"
           "    1    1    0      .000    1\n"
           "    0    2    1    6   46.0000     .0000\n"
           "    5    3  432.0000\n"
           "    1.0000    0    0    0    0     1.000      .000    0\n"
           "    2.0000    0    0    0    0     1.000      .000    0\n"
           "   -2.0000    0    0    0    0     1.000      .000    0\n";
    std::string err;
    ASSERT_TRUE(w.convert("first.dat back.inp", err)) << err;
    const std::string back = w.read("back.inp");
    for (const char* part : {" T1\t40\t2\t1\t9\t10\t0\tT1.v\n", " IF NODE T1 ABOVE 6\n"})
        EXPECT_NE(back.find(part), std::string::npos) << part << " not in\n" << back;
    ASSERT_TRUE(w.convert("--eps back.inp again.dat", err)) << err;
    const std::string again = w.read("again.dat");
    EXPECT_NE(again.find("    0    2    1    6   46.0000     .0000\n"), std::string::npos) << again;
}

// The map file of the import gives the export the INP's own ids and
// places: junctions, reservoirs, tanks, pipes and pumps by their names, the
// coordinates section as it was, a tank whose level a control watches at
// its own elevation and levels, and the control on its level.
TEST(RoundTripText, MapFileGivesTheInpItsIdsAndPlacesBack) {
    Work w;
    std::ofstream(w.path() / "named.inp", std::ios::binary)
        << "[TITLE]\nnamed\n[JUNCTIONS]\n J-North 100 10\n J-South 90 20\n[RESERVOIRS]\n Lake 200\n"
           "[TANKS]\n Hill 150 10 2 30 40 0\n"
           "[PIPES]\n Main Lake J-North 1000 12 100 0 Open\n Branch J-North J-South 800 8 100 0 Open\n"
           " Rise J-South Hill 500 8 100 0 Open\n Spur J-South J-North 900 6 100 0 Open\n"
           "[CONTROLS]\n LINK Spur CLOSED IF NODE Hill ABOVE 25\n LINK Spur OPEN IF NODE Hill BELOW 5\n"
           "[COORDINATES]\n J-North 10 20\n J-South 30 40.5\n Lake -5 20\n Hill 50 60\n"
           "[TIMES]\n Duration 4\n Hydraulic Timestep 1\n[OPTIONS]\n Units GPM\n[END]\n";
    std::string err;
    ASSERT_TRUE(w.convert("--eps named.inp named.dat", err)) << err;
    ASSERT_TRUE(w.convert("named.dat back.inp --map named.map.csv", err)) << err;
    const std::string back = w.read("back.inp");
    for (const char* part : {" J-North\t100\t10\n", " J-South\t90\t20\n", " Lake\t200\n",
                             " Hill\t150\t10\t2\t30\t40\t0\n", " Main\tLake\tJ-North\t1000\t12\t100\t0\tOpen\n",
                             " Rise\tJ-South\tHill\t", " LINK Spur CLOSED IF NODE Hill ABOVE 25\n",
                             " LINK Spur OPEN IF NODE Hill BELOW 5\n", "[COORDINATES]\n", " J-North\t10\t20\n",
                             " J-South\t30\t40.5\n", " Lake\t-5\t20\n", " Hill\t50\t60\n"})
        EXPECT_NE(back.find(part), std::string::npos) << part << " not in\n" << back;
    EXPECT_EQ(back.find("\t0\t8\t"), std::string::npos) << "a pipe of no length:\n" << back;
    // And it reads back (numbered in its own order, which need not be the
    // first INP's).
    EXPECT_TRUE(w.convert("--eps back.inp again.dat", err)) << err;
}

}  // namespace
