// hydran-convert as a user runs it: small INP fixtures for every refusal and
// approximation, hand-checked card images for the basic mapping, and the
// round trip card images -> INP -> card images compared element by element
// after both files are read by the program's own input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "network/input.h"
#include "network/input_checks.h"
#include "network/model.h"
#include "network/tanks.h"
#include "records/file_units.h"
#include "tests/support/interpolated_curve.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;
using namespace hydran;

namespace {

using hydran::testing::read_text;

struct Scratch {
    fs::path dir;
    Scratch() {
        char pattern[] = "/tmp/hydran_inp_XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Runs hydran-convert with `args`; returns the exit status, the error
    // stream in *err.
    int convert(const std::string& args, std::string* err = nullptr) const { return run(CONVERT_EXE, args, err); }
    // Runs hydran the same way.
    int hydran(const std::string& args, std::string* err = nullptr) const { return run(HYDRAN_EXE, args, err); }
    int run(const char* exe, const std::string& args, std::string* err) const {
        std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " 2> err.txt";
        int status = std::system(cmd.c_str());
        if (err) *err = read_text(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A data set read by the program's own input, as a run reads it.
struct ReadSet {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    bool ok = false;
};

ReadSet read_data_set(const fs::path& dat, const fs::path& report) {
    ReadSet r;
    FileUnits io;
    std::FILE* in = std::fopen("/dev/null", "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    io.set_console(in, out);
    if (io.open_input(UNIT_INPUT, dat.string()) && io.open_output(UNIT_REPORT, report.string())) {
        try {
            read_control_record(*r.m, io);
            read_pipe_records(*r.m, io);
            number_junctions(*r.m, io);
            read_junction_records(*r.m, io);
            read_option_records(*r.m, io);
            r.ok = r.m->stop_flag == 0;
        } catch (const RunEnd&) {
        }
    }
    io.close_all();
    std::fclose(in);
    std::fclose(out);
    return r;
}

// The numbers the map file gives the INP ids of junctions and links.
std::map<std::string, int> map_numbers(const fs::path& map_file) {
    std::map<std::string, int> number;
    std::istringstream map(read_text(map_file));
    for (std::string line; std::getline(map, line);) {
        std::istringstream f(line);
        std::string kind, n, id;
        std::getline(f, kind, ',');
        std::getline(f, n, ',');
        std::getline(f, id, ',');
        if (kind == "junction" || kind == "pipe" || kind == "valve" || kind == "pump") number[id] = std::stoi(n);
    }
    return number;
}

// The first row after `heading` in the report that begins with the number n.
std::string report_row(const std::string& rpt, const char* heading, int n) {
    const size_t at = rpt.find(heading);
    if (at == std::string::npos) return "";
    std::istringstream lines(rpt.substr(at));
    for (std::string l; std::getline(lines, l);) {
        std::istringstream f(l);
        int first = 0;
        if (f >> first && first == n) return l;
    }
    return "";
}

// The k-th number (from 0) of a report row.
double field(const std::string& l, int k) {
    std::istringstream f(l);
    double v = 0;
    for (int i = 0; i <= k; ++i) f >> v;
    return v;
}

// A network of one reservoir R, junctions A and B and one pipe each, with
// `extra` appended to the sections named in it.
std::string fixture(const std::string& junctions, const std::string& pipes,
                    const std::string& more = "", const std::string& options = "") {
    return "[TITLE]\nfixture\n[JUNCTIONS]\n A 100 10\n B 90 20\n" + junctions +
           "[RESERVOIRS]\n R 200\n[PIPES]\n P1 R A 1000 12 100 0 Open\n P2 A B 800 8 100 0 Open\n" + pipes +
           more + "[OPTIONS]\n Units GPM\n" + options + "[END]\n";
}

struct FixtureCase {
    const char* name;
    std::string inp;
    const char* options;
    const char* reason;  // in the refusal without --approximate, and in the notes with it
    bool approximable;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

std::string valve(const char* type, const char* setting) {
    return "[VALVES]\n V1 B C 6 " + std::string(type) + " " + setting + " 0\n";
}

std::vector<FixtureCase> fixture_cases() {
    const std::string c_junction = " C 80 5\n";
    return {
        {"ChezyManning", fixture("", "", "", " Headloss C-M\n"), "", "head loss law C-M", false},
        {"PressureSustaining", fixture(c_junction, "", valve("PSV", "30")), "", "PSV written as an open pipe", true},
        {"FlowControl", fixture(c_junction, "", valve("FCV", "100")), "", "FCV written as an open pipe", true},
        {"PressureBreaker", fixture(c_junction, "", valve("PBV", "5")), "", "PBV written as an open pipe", true},
        {"GeneralPurpose", fixture(c_junction, "", valve("GPV", "K1") + "[CURVES]\n K1 0 0\n K1 100 5\n"), "",
         "GPV written as an open pipe", true},
        {"Rules", fixture("", "", "[RULES]\nRULE 1\nIF TANK T LEVEL ABOVE 10\nTHEN PIPE P2 STATUS IS CLOSED\n"), "",
         "rule-based controls left out", true},
        {"VolumeCurve",
         fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0 VC\n[CURVES]\n VC 0 0\n VC 20 1000\n",
                 "") + "[TIMES]\n Duration 4\n",
         "--eps", "volume curve VC replaced by the cylinder", true},
        {"NearlyFlatPumpCurve",
         fixture("", "", "[PUMPS]\n U1 B C HEAD K3\n[CURVES]\n K3 0 37.000\n K3 100 36.999\n K3 200 36.998\n"
                         "[JUNCTIONS]\n C 30 5\n"),
         "", "heads of a nearly flat curve spread 0.01 apart", true},
        {"NotAPairControl",
         fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0\n[CONTROLS]\n LINK P2 CLOSED IF NODE T ABOVE 15\n")
             + "[TIMES]\n Duration 4\n",
         "--eps", "not an open/close pair", true},
        {"PressureDrivenDemands", fixture("", "", "", " Demand Model PDA\n"), "",
         "pressure driven demands: every demand taken in full", true},
        {"EmitterExponent", fixture("", "", "[EMITTERS]\n B 5\n", " Emitter Exponent 0.6\n"), "",
         "emitter exponent 0.6 written as 0.5", true},
        {"UnknownNode", fixture("", " P3 B NOWHERE 100 6 100\n"), "", "end NOWHERE is no node", false},
        // Values that index a table or a count of steps, and sections the
        // converter does not know, are refused where they stand.
        {"NegativePatternStart", fixture("", "", "[TIMES]\n Duration 4\n Pattern Start -1\n"), "--eps",
         "[TIMES] line 13: pattern start -1 is negative", false},
        {"ZeroPatternStep", fixture("", "", "[TIMES]\n Duration 4\n Pattern Timestep 0\n"), "--eps",
         "[TIMES] line 13: pattern timestep 0 is not above 0", false},
        {"MisspelledSection", fixture("", "", "[CONTROL]\n LINK P2 CLOSED AT TIME 3\n"), "",
         "[CONTROL] line 12: no INP section of that name", false},
        {"ZeroDiameter", fixture(c_junction, " P3 B C 100 0 100\n"), "", "[PIPES] line 12 id P3: diameter 0 is not above 0",
         false},
        // An accuracy of 0 would read back as the default 0.005: the card
        // set read back through the program's input shows it.
        {"ValueThatReadsBackAsAnother", fixture("", "", "", " Accuracy 0\n"), "", "accuracy 0 reads back as 0.005", false},
    };
}

class Refusal : public ::testing::TestWithParam<FixtureCase> {};

// Without --approximate every case is refused (exit 1) with its reason and
// where it stands; no card images are written. An approximable case
// converts with --approximate and lists the approximation in the map's notes.
TEST_P(Refusal, IsRefusedWithItsReasonOrApproximatedWithANote) {
    const FixtureCase& c = GetParam();
    Scratch s;
    s.write("net.inp", c.inp);
    std::string err;
    EXPECT_EQ(s.convert(std::string(c.options) + " net.inp net.dat", &err), 1) << err;
    EXPECT_NE(err.find("cannot convert"), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(s.dir / "net.dat"));
    if (!c.approximable) return;
    ASSERT_EQ(s.convert(std::string(c.options) + " --approximate net.inp net.dat", &err), 0) << err;
    std::string map = read_text(s.dir / "net.map.csv");
    EXPECT_EQ(map.rfind("kind,number,id,x,y,reversed\n", 0), 0u);
    EXPECT_NE(map.find("# "), std::string::npos);
    EXPECT_NE(map.find(c.reason), std::string::npos) << map;
    // The approximated data set runs.
    std::string cmd = "cd '" + s.dir.string() + "' && '" HYDRAN_EXE "' net.dat net.rpt 2>/dev/null";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(s.dir / "net.rpt");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Refusal, ::testing::ValuesIn(fixture_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The card images of a small network, column by column: numeric ids kept,
// other ids numbered after them, the reservoir a fixed grade end, the
// one-point pump curve as the peer's three points, a PRV grade from its
// downstream elevation plus 30 psi, [DEMANDS] replacing the junction demand,
// a closed pipe, a CV pipe, a TCV setting as minor loss, and a junction that
// no open link feeds left out with its pipe.
TEST(CardImages, SmallNetworkIsWrittenAsWorkedOutByHand) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n 5 100 0\n 7 110 50\n C 105 20\n D 60 10\n E 70 99\n"
            "[RESERVOIRS]\n R 200\n"
            "[PIPES]\n 1 5 7 1000 12 100 0 Open\n 2 7 C 800 8 100 0 CV\n 3 C 5 900 6 110 0.5 Closed\n"
            " 4 D E 400 4 100 0 Closed\n"
            "[PUMPS]\n PU R 5 HEAD K1\n"
            "[VALVES]\n V1 7 D 6 PRV 30 0\n V2 C D 4 TCV 7.5 0\n"
            "[CURVES]\n K1 600 120\n"
            "[DEMANDS]\n C 12\n C 3\n"
            "[COORDINATES]\n 5 1.5 2.5\n"
            "[OPTIONS]\n Units GPM\n Trials 40\n Accuracy 0.001\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    // Junctions 5 and 7 keep their ids; C and D get 1 and 2; E (fed by no
    // open link) is left out with pipe 4. Links: 1, 2, 3 kept; PU, V1, V2
    // get 4, 5, 6.
    std::istringstream lines(read_text(s.dir / "net.dat"));
    std::vector<std::string> r;
    for (std::string l; std::getline(lines, l);) r.push_back(l);
    ASSERT_GE(r.size(), 18u);
    EXPECT_EQ(r[0], "0   1    6    4    1    0    0    0   40   .001000  1.000000  .0000000    0    1");
    // PRV: upstream junction 7, line 5, grade 60 + 30 / 0.4333 = 129.236
    EXPECT_EQ(r[4], "    7    5   129.236");
    EXPECT_EQ(r[5], "0   5    7   1000.00     12.00  100.0000      .000      .000      .000         1");
    EXPECT_EQ(r[6], "1   7    1    800.00      8.00  100.0000      .000      .000      .000         2");
    EXPECT_EQ(r[7], "2   1    5    900.00      6.00  110.0000      .500      .000      .000         3");
    // The valves as pipes of the shortest length (the valve's minor loss,
    // almost no friction) as wide as the widest pipe at their ends (12 in at junction 7, 8 in at
    // C), the TCV's loss coefficient 7.5 scaled by (8/4)^4 to the same loss
    // at the same flow. The PRV's line is a check valve: the PRV closes
    // against reverse flow.
    EXPECT_EQ(r[8], "1   7    2       .01     12.00  140.0000      .000      .000      .000         5");
    EXPECT_EQ(r[9], "0   1    2       .01      8.00  140.0000   120.000      .000      .000         6");
    // Fixed grade pipes last. The pump: 10 ft, as wide as the widest pipe
    // at its ends, from the reservoir (grade 200) to junction 5; the
    // one-point curve (600, 120) as (0, 160), (600, 120), (1200, 0).
    EXPECT_EQ(r[10], "0   0    5     10.00     12.00  140.0000      .000    -1.000   200.000         4");
    EXPECT_EQ(r[11], "    160.00       .00    120.00    600.00       .00   1200.00");
    // Junctions in increasing number; C's demand 12 + 3 replaces its 20.
    EXPECT_EQ(r[12], "    15.000   105.000    1");
    EXPECT_EQ(r[13], "    10.000    60.000    2");
    EXPECT_EQ(r[14], "      .000   100.000    5");
    EXPECT_EQ(r[15], "    50.000   110.000    7");
    EXPECT_EQ(r[16], "");
    const std::string map = read_text(s.dir / "net.map.csv");
    EXPECT_NE(map.find("\njunction,5,5,1.5,2.5,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nreservoir,4,R,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\npump,4,PU,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nvalve,5,V1,,,0\n"), std::string::npos) << map;
    EXPECT_EQ(map.find(",E,"), std::string::npos) << map;
    EXPECT_NE(map.find("junctions that no open link joins to a reservoir or tank left out: E"), std::string::npos)
        << map;
    EXPECT_NE(err.find("6 pipes, 4 junctions, 2 fixed grade nodes, 1 pumps, 2 valves, 0 tanks"), std::string::npos)
        << err;
}

// The junctions of the INP file are numbered 1, 2, 3 ... in the order the
// links reach them, and the junctions the converter adds (here between two
// reservoirs, and to feed a PRV from a reservoir) after them, so that no
// number among the INP's own junctions goes to a junction the map does
// not list.
TEST(Numbering, AddedJunctionsComeAfterTheInpJunctions) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n J1 100 10\n J2 90 20\n J3 80 5\n[RESERVOIRS]\n R 200\n S 150\n"
                       "[PIPES]\n P1 R J1 1000 12 100\n P2 R S 500 8 100\n P3 J1 J2 800 8 100\n P4 J2 J3 800 8 100\n"
                       "[VALVES]\n V1 S J3 6 PRV 30 0\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    const std::string map = read_text(s.dir / "net.map.csv");
    for (const char* row : {"\njunction,1,J1,,,0\n", "\njunction,2,J2,,,0\n", "\njunction,3,J3,,,0\n"})
        EXPECT_NE(map.find(row), std::string::npos) << row << map;
    for (const char* note : {"# junction 4 added by the converter\n", "# junction 5 added by the converter\n"})
        EXPECT_NE(map.find(note), std::string::npos) << note << map;
    const ReadSet back = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.m->junction_count, 5);
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(back.m->JunctionTable.number[j], j);
}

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

// Every reason is listed at once: an approximation not allowed does not
// hide the limits of the card format (here more junctions than the
// five-column count and number fields hold), and no reason has an empty
// section tag.
TEST(Refusals, EveryReasonIsListedEveryTime) {
    Scratch s;
    std::string junctions = " C 80 5\n", pipes;
    for (int k = 0; k < 99999; ++k) {
        junctions += " Q" + std::to_string(k) + " 50 0\n";
        pipes += " L" + std::to_string(k) + (k == 0 ? " B" : " Q" + std::to_string(k - 1)) + " Q" +
                 std::to_string(k) + " 100 6 100\n";
    }
    s.write("net.inp", fixture(junctions, pipes, valve("PSV", "30")));
    std::string err;
    EXPECT_EQ(s.convert("net.inp net.dat", &err), 1);
    EXPECT_NE(err.find("PSV written as an open pipe (only with --approximate)"), std::string::npos) << err;
    EXPECT_NE(err.find("100002 junctions do not fit a card set: its count fields hold at most 99999"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("[]"), std::string::npos) << err;
}

// HYDRAN's tables follow the data set: what its fixed tables once refused
// (51 pumps, 14 pipes at a junction, an EPS of 200 periods) converts.
TEST(Refusals, FormerCapacitiesConvert) {
    std::string many_pumps = "[PUMPS]\n", many_junctions;
    for (int k = 0; k < 51; ++k) {
        many_junctions += " Q" + std::to_string(k) + " 50 1\n";
        many_pumps += " U" + std::to_string(k) + " B Q" + std::to_string(k) + " POWER 5\n";
    }
    std::string crowded_junctions, crowded_pipes;
    for (int k = 0; k < 14; ++k) {
        crowded_junctions += " S" + std::to_string(k) + " 50 1\n";
        crowded_pipes += " X" + std::to_string(k) + " B S" + std::to_string(k) + " 100 6 100\n";
    }
    const struct {
        const char* name;
        std::string inp, options;
    } cases[] = {
        {"51 pumps", fixture(many_junctions, "", many_pumps), ""},
        {"15 pipes at a junction", fixture(crowded_junctions, crowded_pipes), ""},
        {"200 periods", fixture("", "") + "[TIMES]\n Duration 200\n", "--eps "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.write("net.inp", c.inp);
        std::string err;
        EXPECT_EQ(s.convert(c.options + "net.inp net.dat", &err), 0) << err;
    }
}

// The card set says what the INP file says: a diameter that rounds to .00
// in the layout's decimals (which would read as "the previous pipe's"), a
// smooth Darcy-Weisbach pipe (roughness 0, the same), and a demand too wide
// for the layout's three decimals, each written to read back as itself.
TEST(CardImages, ValuesReadBackAsThemselves) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 -119923.2\n B 90 20\n C 80 5\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n 1 R A 1000 300 0.1\n 2 A B 800 0.0001 0\n 3 B C 800 200 0.05\n 4 A C 500 150 0\n"
                       "[OPTIONS]\n Units CMD\n Headloss D-W\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::istringstream lines(read_text(s.dir / "net.dat"));
    std::vector<std::string> r;
    for (std::string l; std::getline(lines, l);) r.push_back(l);
    ASSERT_GE(r.size(), 9u);
    EXPECT_EQ(r[4], "0   1    2    800.00     .0001   .000001      .000      .000      .000         2");
    EXPECT_EQ(r[6], "0   1    3    500.00    150.00   .000001      .000      .000      .000         4");
    EXPECT_EQ(r[8], "-119923.20   100.000    1");
    EXPECT_NE(err.find("pipe 2: roughness 0 (a smooth pipe) written as 1e-06"), std::string::npos) << err;
    // Read by the program as a run reads it: the values meant.
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
    ASSERT_TRUE(d.ok) << read_text(s.dir / "net.rpt");
    int p2 = d.m->PipeNumberMap[2];
    EXPECT_FLOAT_EQ(d.m->PipeTable.diameter[p2] * d.m->diameter_factor, 0.0001f);
    EXPECT_GT(d.m->PipeTable.roughness[p2], 0.0f);
    EXPECT_LT(d.m->PipeTable.roughness[p2], 1e-5f);
    EXPECT_FLOAT_EQ(-d.m->JunctionTable.base_demand[d.m->NodeNumberMap[1]] * d.m->flow_factor, -119923.2f);
}

// A title is text: an asterisk in it is the user's, not the writer's mark
// of a value too wide for its field, and the network converts and runs with
// its title as written.
TEST(CardImages, TitleMayHoldAnAsterisk) {
    const std::string title = "Global Water Full network - Peak Day (Avg * 1.9)";
    Scratch s;
    s.write("net.inp", "[TITLE]\n" + title + "\n[JUNCTIONS]\n A 100 10\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n P1 R A 1000 12 100 0 Open\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "net.dat").find("\n" + title + " "), std::string::npos);
    ASSERT_EQ(s.hydran("net.inp net.rpt", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "net.rpt").find(title), std::string::npos);
}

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

// A PRV whose downstream side stands higher than its setting (a second
// reservoir feeds it) closes in the peer; the converted PRV line is a check
// valve and closes too, so every flow comes from the reservoirs into the
// demands.
TEST(Valves, PrvLineClosesAgainstReverseFlow) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 10\n B 90 20\n[RESERVOIRS]\n R 200\n S 250\n"
                       "[PIPES]\n 1 R A 1000 12 100\n 2 S B 1000 12 100\n[VALVES]\n 3 A B 8 PRV 30 0\n"
                       "[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::string cmd = "cd '" + s.dir.string() + "' && '" HYDRAN_EXE "' net.dat net.rpt 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string rpt = read_text(s.dir / "net.rpt");
    EXPECT_NE(rpt.find("THE CHECK VALVE IN LINE NUMBER   3 IS CLOSED"), std::string::npos) << rpt;
    EXPECT_NE(rpt.find("THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES =       30.00"), std::string::npos) << rpt;
}

// An open valve without a minor loss loses (almost) no head, as the peer's
// does: the grades at its ends agree to the report's last digit. Two such
// valves side by side still solve (a loop of lines without any loss would
// not), and each carries half the flow.
TEST(Valves, OpenValveLosesOnlyItsMinorLoss) {
    Scratch s;
    s.write("net.inp", fixture(" C 80 500\n", "", "[VALVES]\n V1 B C 6 TCV 0 0\n V2 B C 6 TCV 0 0\n"));
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    std::map<std::string, int> number = map_numbers(s.dir / "net.map.csv");
    auto row = [&](const char* heading, int n) { return report_row(rpt, heading, n); };
    const double b = field(row("GRADE LINE", number["B"]), 2), c = field(row("GRADE LINE", number["C"]), 2);
    EXPECT_GT(b, 0.0);
    EXPECT_NEAR(b, c, 0.011) << rpt;
    EXPECT_NEAR(field(row("FLOWRATE  HEAD LOSS", number["V1"]), 3), 250.0, 0.5) << rpt;
    EXPECT_NEAR(field(row("FLOWRATE  HEAD LOSS", number["V2"]), 3), 250.0, 0.5) << rpt;
}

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

// Two pumps in series, each with a check-valve bypass as wide as a main
// (a booster station's usual layout), switched on together by the level of
// the tank they fill. From the flows with the pumps off, the trials used to
// go round for good: the bypasses and pump lines undid each other's
// switches trial after trial, and every later solution ended at the trial
// limit. Once a valve has switched back and forth, the valves switch only
// on flows that have settled: every solution converges, and with both pumps
// lifting, both bypasses are closed.
TEST(CheckValves, PumpsInSeriesWithBypassesConverge) {
    Scratch s;
    s.write("net.inp",
            "[JUNCTIONS]\n J1 60 0\n J2 60 0\n J3 60 0\n J4 60 0\n J5 120 5\n[RESERVOIRS]\n R 70\n"
            "[TANKS]\n T 120 5.05 0 10 15 0\n"
            "[PIPES]\n P1 R J1 10 300 120 0 Open\n BA J1 J2 1 999 150 0 CV\n P2 J2 J3 50 250 130 0 Open\n"
            " BB J3 J4 1 999 150 0 CV\n P3 J4 T 500 250 130 0 Open\n P4 T J5 300 200 130 0 Open\n"
            "[PUMPS]\n PA J1 J2 HEAD CA\n PB J3 J4 HEAD CB\n"
            "[CURVES]\n CA 0 129\n CA 30 110\n CA 40 91\n CB 0 38\n CB 10 37\n CB 60 27\n"
            "[STATUS]\n PA Closed\n PB Closed\n"
            "[CONTROLS]\n LINK PA OPEN IF NODE T BELOW 5\n LINK PA CLOSED IF NODE T ABOVE 8\n"
            " LINK PB OPEN IF NODE T BELOW 5\n LINK PB CLOSED IF NODE T ABOVE 8\n"
            "[TIMES]\n Duration 2\n Hydraulic Timestep 0:30\n"
            "[OPTIONS]\n Units LPS\n Trials 40\n Accuracy 0.001\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    ASSERT_EQ(s.hydran("net.dat net.rpt"), 0);
    const std::string rpt = read_text(s.dir / "net.rpt");
    EXPECT_EQ(rpt.find("ACCURACY NOT ATTAINED"), std::string::npos) << rpt;
    const std::string last = rpt.substr(rpt.rfind("TIME FROM INITIATION OF EPS"));
    // BA and BB are lines 3 and 5 (P1 is 2, after the tank's pipe).
    EXPECT_NE(last.find("THE CHECK VALVE IN LINE NUMBER   3 IS CLOSED"), std::string::npos) << last;
    EXPECT_NE(last.find("THE CHECK VALVE IN LINE NUMBER   5 IS CLOSED"), std::string::npos) << last;
    EXPECT_NE(last.find("\n     8      2     3"), std::string::npos) << "PA runs\n" << last;
    EXPECT_NE(last.find("\n     9      4     5"), std::string::npos) << "PB runs\n" << last;
}

// A pump merged into a pipe that points towards their shared junction runs
// the pipe against its INP direction: the map file says so in its sixth
// column; a pipe merged the other way does not.
TEST(MapFile, MergedPipeRunningAgainstItsLinkIsMarkedReversed) {
    Scratch s;
    s.write("net.inp", "[JUNCTIONS]\n A 100 10\n M 100 0\n N 100 0\n B 90 20\n C 90 20\n[RESERVOIRS]\n R 200\n"
                       "[PIPES]\n P1 R A 1000 12 100\n P2 B M 500 8 100\n P3 N C 500 8 100\n P4 B C 500 8 100\n"
                       "[PUMPS]\n U1 A M POWER 5\n U2 A N POWER 5\n[OPTIONS]\n Units GPM\n[END]\n");
    std::string err;
    ASSERT_EQ(s.convert("net.inp net.dat", &err), 0) << err;
    std::string map = read_text(s.dir / "net.map.csv");
    EXPECT_NE(map.find(",P2,,,1\n"), std::string::npos) << map;
    EXPECT_NE(map.find(",P3,,,0\n"), std::string::npos) << map;
    EXPECT_NE(map.find(",U1,,,0\n"), std::string::npos) << map;
}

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

// A level control on tank T (joined by one plain pipe) and a tank U
// without one. T keeps a junction of its own, joined by a pipe of zero
// length, and the switch watches that junction, whose grade is T's level;
// U's plain pipe carries its tank record. The EPS record asks for switch
// timing; the period is the hydraulic step, or --period.
TEST(Eps, LevelControlWatchesTheTanksOwnJunctionWithSwitchTiming) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", " P3 B T 100 8 100\n P4 C U 100 8 100\n P5 B C 500 8 100\n",
                               "[TANKS]\n T 100 10 0 20 30 0\n U 100 10 0 20 30 0\n"
                               "[CONTROLS]\n LINK P1 CLOSED IF NODE T ABOVE 15\n LINK P1 OPEN IF NODE T BELOW 12\n"
                               "[TIMES]\n Duration 4\n Hydraulic Timestep 0:30\n"));
    for (const char* period : {"", "--period 10 "}) {
        SCOPED_TRACE(period);
        std::string err;
        ASSERT_EQ(s.convert(std::string("--eps ") + period + "net.inp net.dat", &err), 0) << err;
        ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
        ASSERT_TRUE(d.ok);
        const Model& m = *d.m;
        EXPECT_EQ(m.switch_timing, 1);
        EXPECT_FLOAT_EQ(m.eps_period_input, *period ? 10.0f / 60.0f : 0.5f);
        ASSERT_EQ(m.tank_count, 2);
        ASSERT_EQ(m.switch_count, 1);
        const int watched = junction_index_of(m, m.SwitchTable.junction[1]);
        int own_pipes = 0;
        for (int k = 1; k <= 2; ++k) {
            const int p = tank_pipe(m, k);
            ASSERT_NE(p, 0);
            if (tank_junction(m, p) != watched) continue;
            ++own_pipes;
            EXPECT_EQ(m.PipeTable.length[p], 0.0f) << "a pipe without head loss";
            EXPECT_EQ(m.PipeTable.fixed_grade[p], 110.0f) << "T starts at its level";
            // The watched junction is the tank's alone: its other pipe is P3.
            EXPECT_EQ(m.JunctionTable.first_link[watched + 1] - m.JunctionTable.first_link[watched], 2);
        }
        EXPECT_EQ(own_pipes, 1);
        EXPECT_FLOAT_EQ(m.SwitchTable.value1[1], 115.0f);
        EXPECT_FLOAT_EQ(m.SwitchTable.value2[1], 112.0f);
        EXPECT_EQ(err.find("at the other end of its pipe"), std::string::npos) << err;
    }
}

// A tank that starts exactly at a control's level: the peer tests its
// level controls, the level itself included, before the first solution, so
// the controlled link starts in the state its control gives. P2 ([STATUS]
// closed, opened at or below T's 10 ft) starts open and its switch first
// waits for the closing level; P4 (closed at or above 10 ft of U) starts
// closed and waits for the opening level.
TEST(Eps, LinkStartsAsItsControlGivesAtTheTanksInitialLevel) {
    Scratch s;
    s.write("net.inp", fixture(" C 95 5\n", " P3 B T 100 8 100\n P4 C U 100 8 100\n P5 B C 500 8 100\n",
                               "[TANKS]\n T 100 10 0 20 30 0\n U 100 10 0 20 30 0\n[STATUS]\n P2 Closed\n"
                               "[CONTROLS]\n LINK P2 OPEN IF NODE T BELOW 10\n LINK P2 CLOSED IF NODE T ABOVE 15\n"
                               " LINK P4 OPEN IF NODE U BELOW 5\n LINK P4 CLOSED IF NODE U ABOVE 10\n"
                               "[TIMES]\n Duration 4\n Hydraulic Timestep 0:30\n"));
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "net.rpt");
    ASSERT_TRUE(d.ok);
    const Model& m = *d.m;
    ASSERT_EQ(m.switch_count, 2);
    for (int k = 1; k <= 2; ++k) {
        const int p = pipe_index_of(m, m.SwitchTable.pipe[k]);
        ASSERT_NE(p, 0);
        const bool opens_at_start = m.SwitchTable.value1[k] > 105.0f;  // P2's switch: 115 then 110
        SCOPED_TRACE(opens_at_start ? "P2" : "P4");
        EXPECT_EQ(m.PipeTable.closed[p], opens_at_start ? 0 : 1);
        EXPECT_FLOAT_EQ(m.SwitchTable.value1[k], opens_at_start ? 115.0f : 105.0f);
        EXPECT_FLOAT_EQ(m.SwitchTable.value2[k], 110.0f);
    }
    EXPECT_NE(err.find("link P2 starts OPEN: its control at line"), std::string::npos) << err;
    EXPECT_NE(err.find("link P4 starts CLOSED"), std::string::npos) << err;
}

// A reservoir head pattern: each pattern step that changes the head sets
// the reservoir pipe's fixed grade, and the run's grades follow it. The
// junction next to the reservoir loses the same head at every hour (the
// demands do not change), so its grade moves by the reservoir's change.
// The last hour, the end of the duration, starts the pattern again, as
// the peer's last solution does. At a single time the head is the
// pattern's at that time.
TEST(Eps, ReservoirHeadPatternSetsTheFixedGradeAtEachStep) {
    Scratch s;
    std::string inp = fixture("", "", "[PATTERNS]\n HP 1.0 1.05 1.05 0.95\n[TIMES]\n Duration 4\n");
    inp.replace(inp.find(" R 200\n"), 7, " R 200 HP\n");
    s.write("net.inp", inp);
    std::string err;
    ASSERT_EQ(s.convert("--eps net.inp net.dat", &err), 0) << err;
    EXPECT_EQ(err.find("head pattern"), std::string::npos) << err;
    ReadSet d = read_data_set(s.dir / "net.dat", s.dir / "read.rpt");
    ASSERT_TRUE(d.ok);
    EXPECT_FLOAT_EQ(d.m->PipeTable.fixed_grade[pipe_index_of(*d.m, 1)], 200.0f);
    EXPECT_EQ(d.m->pipe_change_count, 1);

    ASSERT_EQ(s.hydran("net.dat net.rpt", &err), 0) << err;
    std::istringstream report(read_text(s.dir / "net.rpt"));
    std::vector<std::string> changes;
    std::vector<double> grades;  // junction 1 (A) at each period
    std::regex junction_a(R"(^ +1 +10\.00 +(\S+) +100\.00 )");
    std::smatch m;
    for (std::string line; std::getline(report, line);) {
        if (line.find("FIXED GRADE IS CHANGED") != std::string::npos) changes.push_back(line);
        if (std::regex_search(line, m, junction_a)) grades.push_back(std::stod(m[1]));
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  210.0",
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  190.0",
                           " FOR PIPE NUMBER   1 THE VALUE OF THE FIXED GRADE IS CHANGED TO  200.0"}));
    ASSERT_GE(grades.size(), 5u);
    const double rise[] = {0, 10, 10, -10, 0};
    for (size_t h = 1; h < 5; ++h) EXPECT_NEAR(grades[h] - grades[0], rise[h], 0.011) << "hour " << h;

    ASSERT_EQ(s.convert("--time 3 net.inp at3.dat", &err), 0) << err;
    ReadSet at3 = read_data_set(s.dir / "at3.dat", s.dir / "read3.rpt");
    ASSERT_TRUE(at3.ok);
    EXPECT_FLOAT_EQ(at3.m->PipeTable.fixed_grade[pipe_index_of(*at3.m, 1)], 190.0f);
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

// ---- wide node fields

// Every junction of the report balances: the flows printed into it less
// those out of it give its printed demand; the report lists `junction_count`
// junctions, numbered up to that count, and `pipe_count` pipes.
void expect_every_junction_balances(const std::string& report, int junction_count, int pipe_count) {
    struct Node {
        double demand = 0, net = 0;
        int links = 0;
    };
    std::map<int, Node> junctions;
    std::vector<std::tuple<int, int, double>> pipes;  // from, to, flow
    enum { None, Pipes, Junctions } table = None;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos) table = Pipes;
        else if (line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos) table = Junctions;
        else if (line.find_first_not_of(' ') == std::string::npos) table = table == Junctions ? None : table;
        else if (table != None) {
            std::istringstream f(line);
            int number = 0, from = 0, to = 0;
            double value = 0;
            if (table == Pipes && f >> number >> from >> to >> value) pipes.emplace_back(from, to, value);
            if (table == Junctions && f >> number >> value) junctions[number].demand = value;
        }
    }
    ASSERT_EQ(junctions.size(), std::size_t(junction_count));
    ASSERT_EQ(pipes.size(), std::size_t(pipe_count));
    EXPECT_EQ(junctions.rbegin()->first, junction_count);
    for (const auto& [from, to, flow] : pipes) {
        if (from) junctions[from].net -= flow, ++junctions[from].links;
        if (to) junctions[to].net += flow, ++junctions[to].links;
    }
    int unbalanced = 0;
    for (const auto& [number, j] : junctions)
        if (std::fabs(j.net - j.demand) > 0.005 * (j.links + 1) && ++unbalanced <= 5)
            ADD_FAILURE() << "junction " << number << ": in less out " << j.net << ", demand " << j.demand;
    EXPECT_EQ(unbalanced, 0);
}

// A network of more than 9,999 junctions (a grid of 101 x 101, linked
// along every row and down three of its columns) converts with wide node
// fields and runs as `hydran NET.inp`, with the report of its card images;
// every junction balances in the report: the flows printed into it less
// those out of it give its printed demand.
TEST(WideNodes, GridOfMoreThan9999JunctionsConvertsAndRuns) {
    constexpr int SIDE = 101;
    std::ostringstream inp;
    inp << "[TITLE]\nWIDE GRID\n[JUNCTIONS]\n";
    for (int k = 1; k <= SIDE * SIDE; ++k) inp << " J" << k << " 100 0.1\n";
    inp << "[RESERVOIRS]\n R 300\n[PIPES]\n P0 R J1 100 16 110 0 Open\n";
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c) {
            const int k = r * SIDE + c + 1;
            if (c + 1 < SIDE) inp << " H" << k << " J" << k << " J" << k + 1 << " 1000 8 110 0 Open\n";
            if (r + 1 < SIDE && c % 50 == 0)
                inp << " V" << k << " J" << k << " J" << k + SIDE << " 1000 12 110 0 Open\n";
        }
    inp << "[OPTIONS]\n Units GPM\n[END]\n";
    Scratch s;
    s.write("grid.inp", inp.str());
    std::string err;
    ASSERT_EQ(s.convert("grid.inp grid.dat", &err), 0) << err;
    EXPECT_NE(err.find("hydran-convert: note: junctions numbered past 9999 stand first in pipe records: "
                       "written with wide node fields"),
              std::string::npos)
        << err;
    const std::string dat = read_text(s.dir / "grid.dat");
    EXPECT_EQ(dat.substr(0, 2), "0W");
    const ReadSet back = read_data_set(s.dir / "grid.dat", s.dir / "read.rpt");
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.m->wide_nodes);
    EXPECT_EQ(back.m->junction_count, SIDE * SIDE);
    EXPECT_EQ(back.m->JunctionTable.number[back.m->junction_count], SIDE * SIDE);
    ASSERT_EQ(s.hydran("grid.dat converted.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("grid.inp direct.rpt", &err), 0) << err;
    const std::string report = read_text(s.dir / "direct.rpt");
    EXPECT_EQ(report, read_text(s.dir / "converted.rpt"));

    expect_every_junction_balances(report, SIDE * SIDE, SIDE * (SIDE - 1) + 3 * (SIDE - 1) + 1);
}

// ---- past the card format

// An INP network of more than 99,999 pipes and junctions (two rows of
// 50,001 junctions, rungs every 1,000 columns, a reservoir at either end)
// runs as `hydran NET.inp`, which no card set could hold, and every
// junction balances in its report; hydran-convert refuses to write it as a
// card set, naming the limits it passes.
TEST(PastTheCardFormat, InpNetworkOfMoreThan99999PipesRunsAndBalances) {
    constexpr int COLUMNS = 50001, RUNGS_EVERY = 1000;
    std::string inp = "[TITLE]\nTWO ROWS\n[JUNCTIONS]\n";
    for (int k = 1; k <= 2 * COLUMNS; ++k) inp += " J" + std::to_string(k) + " 100 0.01\n";
    inp += "[RESERVOIRS]\n R1 300\n R2 300\n[PIPES]\n A R1 J1 10 24 110\n B R2 J" + std::to_string(COLUMNS) + " 10 24 110\n";
    int pipes = 2;
    for (int row = 0; row < 2; ++row)
        for (int c = 1; c < COLUMNS; ++c, ++pipes) {
            const int k = row * COLUMNS + c;
            inp += " H" + std::to_string(k) + " J" + std::to_string(k) + " J" + std::to_string(k + 1) + " 10 24 110\n";
        }
    for (int c = 1; c <= COLUMNS; c += RUNGS_EVERY, ++pipes)
        inp += " V" + std::to_string(c) + " J" + std::to_string(c) + " J" + std::to_string(c + COLUMNS) + " 10 12 110\n";
    inp += "[OPTIONS]\n Units GPM\n[END]\n";
    ASSERT_GT(pipes, 99999);
    Scratch s;
    s.write("rows.inp", inp);
    std::string err;
    ASSERT_EQ(s.hydran("rows.inp rows.rpt", &err), 0) << err;
    expect_every_junction_balances(read_text(s.dir / "rows.rpt"), 2 * COLUMNS, pipes);

    EXPECT_EQ(s.convert("rows.inp rows.dat", &err), 1);
    EXPECT_NE(err.find("cannot convert: " + std::to_string(pipes) +
                       " pipes do not fit a card set: its count fields hold at most 99999\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("cannot convert: " + std::to_string(2 * COLUMNS) +
                       " junctions do not fit a card set: its count fields hold at most 99999\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(s.dir / "rows.dat"));
}


TEST(Usage, WrongArgumentsExitWithTwo) {
    Scratch s;
    s.write("a.inp", fixture("", ""));
    for (const char* args : {"", "a.inp", "a.inp b.dat c.dat", "a.inp b.txt.inp", "--bogus a.inp b.dat",
                             "--time -1 a.inp b.dat", "--eps --time 3 a.inp b.dat", "--period 10 a.inp b.dat",
                             "--eps --period 0 a.inp b.dat", "--eps --period x a.inp b.dat"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(s.convert(args), 2);
    }
}

// ---- round trip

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
    EXPECT_TRUE(near(a.viscosity, b.viscosity, 1e-4, 1e-12)) << a.viscosity << " " << b.viscosity;
    EXPECT_TRUE(near(a.specific_gravity, b.specific_gravity));
    for (int i = 1; i <= a.pipe_count; ++i) {
        int n = a.PipeTable.number[i];
        SCOPED_TRACE("pipe " + std::to_string(n));
        int k = b.PipeNumberMap[n];
        ASSERT_GT(k, 0);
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
        ASSERT_EQ(pa != 0, pb != 0);
        if (pa) {
            EXPECT_EQ(a.PumpTable.exponent[pa] == 0, b.PumpTable.exponent[pb] == 0);
            if (a.PumpTable.exponent[pa] == 0) {
                EXPECT_TRUE(near(a.PumpTable.power[pa], b.PumpTable.power[pb]));
            } else {
                EXPECT_TRUE(near(a.PumpTable.exponent[pa], b.PumpTable.exponent[pb], 2e-3));
                EXPECT_TRUE(near(a.PumpTable.shutoff_head[pa], b.PumpTable.shutoff_head[pb]));
                EXPECT_TRUE(near(a.PumpTable.max_flow[pa], b.PumpTable.max_flow[pb]));
                // the curve itself, at half the largest flow
                double q = a.PumpTable.max_flow[pa] / 2;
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
        EXPECT_TRUE(near(a.JunctionTable.base_demand[j], b.JunctionTable.base_demand[k], 2e-4, 1e-5));
        float ea = a.JunctionTable.elevation[j], eb = b.JunctionTable.elevation[k];
        EXPECT_TRUE(near(ea == 0 ? 0.001f : ea, eb));
    }
    for (int p = 1; p <= a.prv_count; ++p) {
        SCOPED_TRACE("PRV " + std::to_string(p));
        int q = 1;
        while (q <= b.prv_count && b.PrvTable.line[q] != a.PrvTable.line[p]) ++q;
        ASSERT_LE(q, b.prv_count);
        EXPECT_TRUE(near(a.PrvTable.grade[p], b.PrvTable.grade[q]));
    }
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
        EXPECT_TRUE(near(std::min(a.SwitchTable.value1[s], a.SwitchTable.value2[s]),
                         std::min(b.SwitchTable.value1[s], b.SwitchTable.value2[s])));
        EXPECT_TRUE(near(std::max(a.SwitchTable.value1[s], a.SwitchTable.value2[s]),
                         std::max(b.SwitchTable.value1[s], b.SwitchTable.value2[s])));
    }
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, CardImagesToInpAndBackGiveTheSameNetwork) {
    const std::string name = GetParam();
    Scratch s;
    fs::copy_file(fs::path(HYDRAN_SOURCE_DIR) / "examples" / (name + ".dat"), s.dir / "a.dat");
    std::string err;
    ASSERT_EQ(s.convert("a.dat b.inp", &err), 0) << err;
    EXPECT_NE(read_text(s.dir / "b.inp").find("HYDRAN's Hazen-Williams"), std::string::npos);
    ASSERT_EQ(s.convert(std::string(name.find("eps") != std::string::npos ? "--eps " : "") + "b.inp c.dat", &err), 0)
        << err << read_text(s.dir / "b.inp");
    ReadSet a = read_data_set(s.dir / "a.dat", s.dir / "a.rpt");
    ReadSet c = read_data_set(s.dir / "c.dat", s.dir / "c.rpt");
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(c.ok) << read_text(s.dir / "c.rpt");
    expect_same_network(*a.m, *c.m);
}

INSTANTIATE_TEST_SUITE_P(Examples, RoundTrip,
                         ::testing::Values("town", "town_eps", "net2", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
