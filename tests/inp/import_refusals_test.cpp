// What the import refuses, and what it approximates only when asked: an
// INP fixture for every reason, converted as a user converts it, refused
// where it stands or approximated with a note in the map file; every reason
// is listed at once, and what the program's fixed tables once refused now
// converts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;
using hydran::testing::read_text;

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

// An EPS of four hours with tank T on pipe P3, and `more`.
std::string eps_with_tank(const std::string& more) {
    return fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0\n" + more) +
           "[TIMES]\n Duration 4\n";
}

std::vector<FixtureCase> fixture_cases() {
    const std::string c_junction = " C 80 5\n";
    return {
        {"ChezyManning", fixture("", "", "", " Headloss C-M\n"), "", "head loss law C-M", false},
        {"PressureSustaining", fixture(c_junction, "", valve("PSV", "30")), "",
         "alone feeding a part of the network: PSV written as an open pipe", true},
        {"PressureSustainingAtAReservoir", fixture("", "", "[VALVES]\n V1 R B 6 PSV 30 0\n"), "",
         "at a reservoir or tank: PSV written as an open pipe", true},
        {"GeneralPurposeCurveOfOnePoint", fixture(c_junction, "", valve("GPV", "K1") + "[CURVES]\n K1 100 5\n"), "",
         "GPV curve K1 has fewer than 2 points", false},
        {"GeneralPurposeCurveFlowsFalling",
         fixture(c_junction, "", valve("GPV", "K1") + "[CURVES]\n K1 100 5\n K1 50 8\n"), "",
         "GPV V1: flows must rise from 0 or more and head losses be 0 or more", false},
        {"Rules", fixture("", "", "[RULES]\nRULE 1\nIF TANK T LEVEL ABOVE 10\nTHEN PIPE P2 STATUS IS CLOSED\n"), "",
         "rule-based controls left out", true},
        // Volume curves are modelled; one that gives a level no volume is
        // refused.
        {"VolumeCurveFalling",
         fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0 VC\n[CURVES]\n VC 0 0\n VC 20 1000\n VC 30 900\n",
                 "") + "[TIMES]\n Duration 4\n",
         "--eps", "volume curve VC has depths that do not rise or volumes that fall", false},
        {"VolumeCurveMissing",
         fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0 VX\n", "") + "[TIMES]\n Duration 4\n",
         "--eps", "volume curve VX not found", false},
        {"NearlyFlatPumpCurve",
         fixture("", "", "[PUMPS]\n U1 B C HEAD K3\n[CURVES]\n K3 0 37.000\n K3 100 36.999\n K3 200 36.998\n"
                         "[JUNCTIONS]\n C 30 5\n"),
         "", "heads of a nearly flat curve spread 0.01 apart", true},
        {"NotAPairControl",
         fixture(" C 80 5\n", " P3 B T 100 8 100\n", "[TANKS]\n T 100 10 0 20 30 0\n[CONTROLS]\n LINK P2 CLOSED IF NODE T ABOVE 15\n")
             + "[TIMES]\n Duration 4\n",
         "--eps", "not an open/close pair", true},
        // Rules and setting controls of an EPS: what the rule records cannot
        // hold is approximated (the rule left out), words that make no rule
        // are refused where they stand.
        // Conditions on the system's demand are modelled; one without a
        // number is refused.
        {"RuleOnSystemDemandWithoutNumber",
         eps_with_tank("[RULES]\nRULE 1\nIF SYSTEM DEMAND > lots\nTHEN PIPE P2 STATUS IS CLOSED\n"), "--eps",
         "[RULES] line 17 id 1: a SYSTEM DEMAND condition is a relation and a value", false},
        // A tank's fill time is modelled; one not given as a number is
        // refused.
        {"RuleOnFillTimeWithoutNumber",
         eps_with_tank("[RULES]\nRULE 1\nIF TANK T FILLTIME < soon\nTHEN PIPE P2 STATUS IS CLOSED\n"), "--eps",
         "[RULES] line 17 id 1: '< soon' is no relation and value", false},
        {"SettingOfAPlainPipe", eps_with_tank("[CONTROLS]\n LINK P2 50 IF NODE T ABOVE 15\n"), "--eps",
         "id P2: a setting of link P2 has no HYDRAN equivalent; left out", true},
        {"ClockTimeControlAtOneHour", fixture(" C 80 5\n", "", "[CONTROLS]\n LINK P2 CLOSED AT CLOCKTIME 7 AM\n"), "",
         "a control at a clock time acts in an EPS only; left out at one hour", true},
        {"RuleWithoutThen", eps_with_tank("[RULES]\nRULE R1\nIF TANK T LEVEL ABOVE 10\n"), "--eps",
         "[RULES] line 16 id R1: the rule has no THEN clause", false},
        {"RuleElseBeforeThen",
         eps_with_tank("[RULES]\nRULE R1\nIF TANK T LEVEL ABOVE 10\nELSE PIPE P2 STATUS IS OPEN\n"), "--eps",
         "[RULES] line 18 id R1: ELSE without a THEN before it", false},
        {"RuleClauseBeforeRule", eps_with_tank("[RULES]\nIF TANK T LEVEL ABOVE 10\n"), "--eps",
         "[RULES] line 16: IF outside a rule", false},
        {"RuleOnNoLink",
         eps_with_tank("[RULES]\nRULE R1\nIF TANK T LEVEL ABOVE 10\nTHEN PIPE NOPE STATUS IS CLOSED\n"), "--eps",
         "[RULES] line 18 id R1: link NOPE is not in the network", false},
        {"RuleBadRelation",
         eps_with_tank("[RULES]\nRULE R1\nIF TANK T LEVEL NEAR 10\nTHEN PIPE P2 STATUS IS CLOSED\n"), "--eps",
         "[RULES] line 17 id R1: 'NEAR 10' is no relation and value", false},
        {"RulePriorityNoNumber",
         eps_with_tank("[RULES]\nRULE R1\nIF TANK T LEVEL > 10\nTHEN PIPE P2 STATUS IS CLOSED\nPRIORITY high\n"),
         "--eps", "[RULES] line 19 id R1: PRIORITY needs a number", false},
        // Pressure-driven demands are modelled; only values that leave their
        // law without a meaning are refused.
        {"PressureDrivenDemandsWithoutRange",
         fixture("", "", "", " Demand Model PDA\n Minimum Pressure 5\n Required Pressure 5\n"), "",
         "a required pressure of 5 not above the minimum pressure 5", false},
        {"PressureDrivenDemandsWithoutExponent",
         fixture("", "", "", " Demand Model PDA\n Pressure Exponent 0\n"), "",
         "a pressure exponent of 0: it must be positive", false},
        {"EmitterExponent", fixture("", "", "[EMITTERS]\n B 5\n", " Emitter Exponent 0.6\n"), "",
         "emitter exponent 0.6 written as 0.5", true},
        {"UnknownNode", fixture("", " P3 B NOWHERE 100 6 100\n"), "", "end NOWHERE is no node", false},
        // Values that index a table or a count of steps, and sections the
        // converter does not know, are refused where they stand.
        {"NegativePatternStart", fixture("", "", "[TIMES]\n Duration 4\n Pattern Start -1\n"), "--eps",
         "[TIMES] line 13: pattern start -1 is negative", false},
        {"ZeroPatternStep", fixture("", "", "[TIMES]\n Duration 4\n Pattern Timestep 0\n"), "--eps",
         "[TIMES] line 13: pattern timestep 0 is not above 0", false},
        {"ZeroRuleStep", fixture("", "", "[TIMES]\n Duration 4\n Rule Timestep 0\n"), "--eps",
         "[TIMES] line 13: rule timestep 0 is not above 0", false},
        {"NegativeStartClock", fixture("", "", "[TIMES]\n Duration 4\n Start ClockTime -1\n"), "--eps",
         "[TIMES] line 13: start clocktime -1 is negative", false},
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

}  // namespace
