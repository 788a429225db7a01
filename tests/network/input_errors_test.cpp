// Data errors, notices, capacities and the run-ending exits of the input
// records: each ends with its own clear message, never a crash.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "invariants.h"
#include "network/input_checks.h"

namespace hydran::testing {
namespace {

const std::string kTitle = "T\n\n\n";
const std::string kErrorLine =
    " *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***\n";

struct Control {
    int eps = 0, unit = 0, pipes = 0, junctions = 0, prvs = 0, echo = 0, verify = 0;
    std::string sg = "", viscosity = "";
    int layout = 0, numbering = 0;
};

std::string control(const Control& c) {
    auto s = [](int v) { return std::to_string(v); };
    return card({{1, s(c.eps)}, {4, s(c.unit)}, {5, s(c.pipes)}, {5, s(c.junctions)},
                 {5, s(c.prvs)}, {5, "0"}, {5, s(c.echo)}, {5, s(c.verify)}, {5, "0"},
                 {10, ""}, {10, c.sg}, {10, c.viscosity}, {5, s(c.layout)},
                 {5, s(c.numbering)}}) +
           kTitle;
}

// A long layout pipe record.
std::string pipe(int type, int n1, int n2, const std::string& grade = "",
                 const std::string& number = "") {
    return card({{1, std::to_string(type)}, {4, std::to_string(n1)}, {5, std::to_string(n2)},
                 {10, "100."}, {10, "12."}, {10, "120."}, {10, ""}, {10, ""}, {10, grade},
                 {10, number}});
}

std::string junction(int number, std::initializer_list<int> pipes = {}) {
    std::string s = card({{10, "1."}, {10, "10."}, {5, std::to_string(number)}});
    s.pop_back();
    for (int p : pipes) s += card({{5, std::to_string(p)}}).substr(0, 5);
    return s + "\n";
}

bool has_line(const InputRun& run, const std::string& line) {
    return run.report.find("\n" + line + "\n") != std::string::npos ||
           run.report.rfind(line + "\n", 0) == 0;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// After the junction records: the terminator, a blank option record and a
// simulation record that ends the run.
const std::string kTail = "\n\n" + card({{10, "-2."}});

// A tree 0-1-2-3 of three pipes, numbers by position.
std::string tree(const Control& c, const std::string& prv_cards = "") {
    return control(c) + prv_cards + pipe(0, 0, 1, "100.") + pipe(0, 1, 2) + pipe(0, 2, 3);
}

TEST(ControlRecord, BlankRecordEndsTheRunWritingNothing) {
    auto run = run_input("\n");
    EXPECT_TRUE(run->ended);
    EXPECT_EQ(run->end_kind, RunEnd::Completion);
    EXPECT_EQ(run->report, "");
}

// Resistances of a pipe of length 100, diameter 12 and C (or roughness
// height) 120, worked out in double precision from each law in each unit
// system. Hazen-Williams, K = k L / (D^4.87 C^1.85) with k = 4.73 for feet
// and cubic feet per second and k = 10.666 for metres and cubic metres per
// second: US D = 1 ft, K = 473 / 120^1.85; SI D = 0.012 m. Darcy-Weisbach,
// K = k L f / D^5 with the starting friction factor
// f = 0.25 / log10(e / (3700 D) + 0.00005)^2 and k as the
// program has it, 0.02517 in feet and 0.08265 in metres (about 8/(g pi^2)):
// US f = 0.1128571, SI f = 1.3407939.
constexpr double US_HW = 0.0673559298;
constexpr double SI_HW = 343481701.75;
constexpr double US_DW = 0.284061405;
constexpr double SI_DW = 44534713926.0;

TEST(ControlRecord, UnitSystemsAndLaws) {
    struct Case {
        Control c;
        const char* line;  // a report line that must appear ("" none)
        float flow_factor, diameter_factor, power_factor, exponent;
        double resistance;  // of pipe 1: L = 100, D = 12 (in or mm), C or roughness 120
    } cases[] = {
        {{.unit = 1, .pipes = 3, .junctions = 3}, " FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG",
         448.86f, 12.0f, 8.814f, 1.85f, US_HW},
        {{.unit = 2, .pipes = 3, .junctions = 3}, " FLOWRATE IS EXPRESSED IN MGD AND PRESSURE IN PSIG",
         0.646358f, 12.0f, 8.814f, 1.85f, US_HW},
        {{.unit = 3, .pipes = 3, .junctions = 3}, "  FLOWS ARE EXPRESSED IN CMD AND PRESSURES IN Kg/cm^2",
         86400.0f, 1000.0f, 0.10197f, 1.85f, SI_HW},
        {{.pipes = 3, .junctions = 3, .echo = 1, .sg = "0.85"},
         " THE SPECIFIC GRAVITY OF THIS LIQUID =   .85", 1.0f, 12.0f, 8.814f / 0.85f, 1.85f, US_HW},
        {{.pipes = 3, .junctions = 3, .viscosity = "0.0000121"},
         " THE DARCY WEISBACH HEAD LOSS EQUATION IS USED, THE KINEMATIC VIS. =  .0000121", 1.0f,
         12.0f, 8.814f, 2.0f, US_DW},
        {{.unit = 3, .pipes = 3, .junctions = 3, .viscosity = "0.000001"},
         " THE DARCY WEISBACH HEAD LOSS EQUATION IS USED, THE KINEMATIC VIS. =  .0000010", 86400.0f,
         1000.0f, 0.10197f, 2.0f, SI_DW},
        // A negative viscosity is taken as 0: Hazen-Williams throughout.
        {{.pipes = 3, .junctions = 3, .viscosity = "-1."}, "", 1.0f, 12.0f, 8.814f, 1.85f, US_HW},
    };
    for (const auto& k : cases) {
        auto run = run_input(tree(k.c) + junction(1) + junction(2) + junction(3) + kTail);
        const Model& m = run->m();
        ASSERT_FALSE(run->ended) << run->report;
        if (*k.line) {
            EXPECT_TRUE(has_line(*run, k.line)) << run->report;
        }
        EXPECT_FLOAT_EQ(m.flow_factor, k.flow_factor);
        EXPECT_FLOAT_EQ(m.diameter_factor, k.diameter_factor);
        EXPECT_FLOAT_EQ(m.power_factor, k.power_factor);
        EXPECT_FLOAT_EQ(m.headloss_exponent, k.exponent);
        EXPECT_NEAR(m.PipeTable.resistance[1], k.resistance, 2e-5 * k.resistance) << k.line;
        EXPECT_GE(m.viscosity, 0.0f);
        EXPECT_EQ(count_of(run->report, "SPECIFIC GRAVITY"), k.c.sg == "0.85" ? 1 : 0);
        expect_model_invariants(m);
    }
}

TEST(PrvRecords, FivePrvsTakeTwoRecords) {
    Control c{.pipes = 5, .junctions = 5, .prvs = 5, .echo = 1};
    std::string prvs = card({{5, "2"}, {5, "2"}, {10, "51."}, {5, "3"}, {5, "3"}, {10, "52."},
                             {5, "4"}, {5, "4"}, {10, "53."}, {5, "5"}, {5, "5"}, {10, "54."}}) +
                       card({{5, "6"}, {5, "6"}, {10, "55."}});
    std::string data = control(c) + prvs + pipe(0, 0, 1, "100.");
    for (int i = 2; i <= 5; ++i) data += pipe(0, i - 1, i);
    // Pipe 6 does not exist: that PRV is reported after the pipe records.
    auto run = run_input(data + kTail, Phases::Junctions);
    const Model& m = run->m();
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(m.PrvTable.line[k], k + 1);
        EXPECT_FLOAT_EQ(m.PrvTable.grade[k], 50.0f + k);
    }
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(m.PipeTable.node1[i], 0);
        EXPECT_FLOAT_EQ(m.PipeTable.fixed_grade[i], 49.0f + i);
    }
    EXPECT_EQ(m.fgn_count, 5);
    EXPECT_TRUE(has_line(*run, " *** THE PRV AT JUNCTION    6 IS ON LINE    6 WHICH IS NOT IN THE PIPE DATA ***"))
        << run->report;
    EXPECT_EQ(m.stop_flag, 1);
    expect_model_invariants(m);
}

TEST(PipeRecords, DataErrorsAreReportedAndKeptOutOfTheMaps) {
    struct Case {
        Control c;
        std::string pipes;
        const char* line;
        int excluded_node;  // a node number that must not be present (0: none)
    } cases[] = {
        {{.pipes = 3, .numbering = 1},
         pipe(0, 0, 1, "1.", "5") + pipe(0, 1, 2, "", "5") + pipe(0, 2, 3, "", "7"),
         " *** THE NUMBER INPUT FOR THIS PIPE HAS BEEN PREVIOUSLY ASSIGNED ***", 0},
        {{.pipes = 3, .numbering = 1},
         pipe(0, 0, 1, "1.", "5") + pipe(0, 1, 2, "", "0") + pipe(0, 1, 3, "", "7"),
         " *** PIPE RECORD    2 HAS AN INVALID PIPE NUMBER ***", 2},
        {{.pipes = 3}, pipe(0, 0, 1, "1.") + pipe(0, 1, -2) + pipe(0, 1, 3),
         " *** PIPE    2 HAS INVALID NODE NUMBERS ***", 0},
        {{.pipes = 3}, pipe(0, 0, 1, "1.") + pipe(0, 0, 0) + pipe(0, 1, 3),
         " *** PIPE    2 HAS INVALID NODE NUMBERS ***", 0},
        {{.pipes = 3}, pipe(0, 0, 1, "1.") + pipe(0, 4, 4) + pipe(0, 1, 3),
         " *** PIPE    2 HAS INVALID NODE NUMBERS ***", 4},
        {{.pipes = 1, .layout = 1, .numbering = 1},
         card({{10, "1."}, {10, "1."}, {10, "1."}, {10, ""}, {10, ""}, {20, ""}, {1, "0"},
               {4, "1"}, {5, "2"}}),
         " *** PIPE NUMBERS CANNOT BE READ WITH THE SHORT PIPE RECORD LAYOUT ***", 1},
    };
    for (const auto& k : cases) {
        auto run = run_input(control(k.c) + k.pipes + "\n\n" + card({{10, "-2."}}));
        const Model& m = run->m();
        ASSERT_FALSE(run->ended) << run->report;
        EXPECT_TRUE(has_line(*run, k.line)) << run->report;
        EXPECT_EQ(m.stop_flag, 1);
        if (k.excluded_node) {
            EXPECT_EQ(map_entry(m.NodeNumberMap, k.excluded_node), 0);
        }
        for (int n = 0; n <= m.NodePresent.capacity(); ++n) EXPECT_GE(m.NodePresent[n], 0);
        expect_model_invariants(m);
    }
}

// Pipe and node numbers go as far as the fields that hold them: a first
// node to 9,999 (four columns), a second node and a pipe number to 99,999
// (the five-column fields of the records that name them). A pipe number
// beyond that (its own field has ten columns) takes the error exit.
TEST(PipeRecords, NumbersAsLargeAsTheFieldsHoldAreRead) {
    const struct {
        std::string record;
        int pipe, node;
    } read[] = {{pipe(0, 0, 2000, "1.", "1"), 1, 2000},
                {pipe(0, 9999, 0, "1.", "1"), 1, 9999},
                {pipe(0, 0, 99999, "1.", "1"), 1, 99999},
                {pipe(0, 0, 1, "1.", "99999"), 99999, 1}};
    for (const auto& k : read) {
        Control c{.pipes = 1, .numbering = 1};
        auto run = run_input(control(c) + k.record + "\n\n\n");
        ASSERT_FALSE(run->ended) << run->report;
        const Model& m = run->m();
        EXPECT_EQ(m.PipeNumberMap[k.pipe], 1);
        EXPECT_EQ(m.NodeNumberMap[k.node], 1);
        EXPECT_EQ(m.JunctionTable.number[1], k.node);
        EXPECT_EQ(m.stop_flag, 0) << run->report;
    }
    for (auto p : {pipe(0, 0, 1, "1.", "100000"), pipe(0, 0, 1, "1.", "2147483647")}) {
        Control c{.pipes = 1, .numbering = 1};
        auto run = run_input(control(c) + p + "\n\n\n");
        EXPECT_TRUE(run->ended);
        EXPECT_EQ(run->end_kind, RunEnd::Error);
        EXPECT_TRUE(run->report.ends_with(kErrorLine)) << run->report;
    }
}

TEST(PipeRecords, WarningsForSmallAndZeroValues) {
    Control c{.pipes = 2, .echo = 1};
    std::string data = control(c) +
                       card({{1, "0"}, {4, "0"}, {5, "1"}, {10, "0."}, {10, "0.4"}, {10, "120."},
                             {10, ""}, {10, ""}, {10, "1."}}) +
                       card({{1, "0"}, {4, "1"}, {5, "2"}, {10, "5."}});
    auto run = run_input(data, Phases::Pipes);
    EXPECT_EQ(count_of(run->report, "***WARNING*** PIPE DIAMETERS LESS THAN .5"), 2);
    EXPECT_EQ(count_of(run->report, "***WARNING*** A PIPE PARAMETER HAS BEEN ASSIGNED A VALUE OF ZERO"), 1);
    EXPECT_EQ(run->m().stop_flag, 0);
}

// The counts of the control record size the tables; only a negative
// count, which names no table at all, still ends the run.
TEST(Capacities, NegativeCountsEndWithTheirLine) {
    struct Case {
        std::string data;
        const char* line;
    } cases[] = {
        {control({.pipes = -1}), " *** NEGATIVE NUMBER OF PIPES                    FOUND =    -1 ***"},
        {control({.pipes = 1, .prvs = -1}), " *** NEGATIVE NUMBER OF PRVS                     FOUND =    -1 ***"},
    };
    for (const auto& k : cases) {
        auto run = run_input(k.data + "\n");
        EXPECT_TRUE(run->ended);
        EXPECT_EQ(run->end_kind, RunEnd::Error);
        EXPECT_TRUE(has_line(*run, k.line)) << run->report;
        EXPECT_TRUE(run->report.ends_with(kErrorLine));
    }
}

// Tables filled by the pipe records grow past what the fixed tables once
// held (50 pumps, 80 fixed grade nodes, 1000 junctions, 13 pipes at a
// junction) and hold what the records say.
TEST(Capacities, PipeRecordsPastTheFormerTablesAreHeld) {
    struct Case {
        int pipes;
        std::string (*record)(int i);
        int pumps, fgns, junctions;
    } cases[] = {
        {51,
         [](int i) {
             return card({{1, "0"}, {4, std::to_string(i)}, {5, std::to_string(i + 1)},
                          {10, "1."}, {10, "1."}, {10, "1."}, {10, ""}, {10, "1."}});
         },
         51, 0, 52},
        {81, [](int i) { return pipe(0, 0, i, "1."); }, 0, 81, 81},
        {501, [](int i) { return pipe(0, 2 * i - 1, 2 * i); }, 0, 0, 1002},
        {14, [](int) { return pipe(0, 0, 1, "1."); }, 0, 14, 1},
    };
    for (const auto& k : cases) {
        std::string data = control({.pipes = k.pipes, .echo = 1});
        for (int i = 1; i <= k.pipes; ++i) data += k.record(i);
        auto run = run_input(data + "\n\n\n", Phases::Junctions);
        SCOPED_TRACE(k.pipes);
        EXPECT_NE(run->end_kind, RunEnd::Error) << run->report;
        EXPECT_EQ(run->report.find("CAPACITY EXCEEDED"), std::string::npos) << run->report;
        const Model& m = run->m();
        EXPECT_EQ(m.pump_count, k.pumps);
        EXPECT_EQ(m.fgn_count, k.fgns);
        EXPECT_EQ(m.junction_count, k.junctions);
        for (int p = 1; p <= k.pumps; ++p) EXPECT_EQ(m.PipeTable.pump_index[p], p);
        for (int f = 1; f <= k.fgns; ++f) EXPECT_EQ(m.FgnTable.pipe[f], f);
        expect_model_invariants(m);
    }
}

TEST(JunctionRecords, NoticesAndVerificationFailures) {
    // Node 9 is no node of the pipes; junction 2 lists its pipes in another
    // order; junction 3 lists a second pipe that is not there.
    Control c{.pipes = 3, .junctions = 2, .echo = 1, .verify = 1};
    std::string data = tree(c) + junction(9) + junction(2, {3, 2}) + junction(3, {3, 4}) + kTail;
    auto run = run_input(data);
    const Model& m = run->m();
    EXPECT_TRUE(has_line(*run, " THE NUMBER OF JUNCTION NODES =   3 WHICH DOES NOT AGREE WITH INPUT DATA"));
    EXPECT_EQ(count_of(run->report, "CONNECTING JUNCTION   2 DOES NOT CHECK"), 2);
    EXPECT_EQ(count_of(run->report, "CONNECTING JUNCTION   3 DOES NOT CHECK"), 1);
    EXPECT_EQ(count_of(run->report, "CONNECTING JUNCTION   1"), 0);
    EXPECT_TRUE(has_line(*run, " *** DATA IS INPUT FOR JUN. NODE   9 WHICH IS NOT IN THE PIPE DATA ***"));
    EXPECT_EQ(count_of(run->report, "SUCCESSFUL"), 0);
    EXPECT_EQ(m.stop_flag, 1);
    EXPECT_EQ(m.junction_count, 3);
    expect_model_invariants(m);
}

TEST(JunctionRecords, CountedRecordsTakeTheNextRecordAsTerminator) {
    // Three junction records and no blank line: the option record with its
    // extreme count is read as the terminator and lost.
    Control c{.pipes = 3, .junctions = 3, .echo = 1};
    std::string data = tree(c) + junction(1) + junction(2) + junction(3) +
                       card({{5, "0"}, {5, "7"}}) + "\n" + card({{10, "-2."}});
    auto run = run_input(data);
    ASSERT_FALSE(run->ended);
    EXPECT_EQ(run->m().extreme_count, 0);
    EXPECT_FLOAT_EQ(run->m().next_change_code, -2.0f);
}

// One junction record too many reaches the count a record early: the
// record that stands where the terminator belongs names a node, and is
// reported instead of being dropped with the blank line after it moving
// into the option record. The records read stay the same.
TEST(JunctionRecords, RecordWhereTheyShouldEndIsADataError) {
    struct Case {
        const char* what;
        std::string records;
        const char* line;
    } cases[] = {
        {"junction given twice", junction(1) + junction(2) + junction(2) + junction(3),
         " *** THE JUNCTION RECORDS SHOULD END HERE, AFTER    3 RECORDS, BUT THIS ONE IS FOR NODE    3 ***"},
        {"node of no pipe", junction(1) + junction(9) + junction(2) + junction(3),
         " *** THE JUNCTION RECORDS SHOULD END HERE, AFTER    3 RECORDS, BUT THIS ONE IS FOR NODE    3 ***"},
        {"option record naming a node in the junction number field",
         junction(1) + junction(2) + junction(3) + card({{5, "0"}, {5, "7"}, {10, ""}, {5, "1"}}),
         " *** THE JUNCTION RECORDS SHOULD END HERE, AFTER    3 RECORDS, BUT THIS ONE IS FOR NODE    1 ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control control{.pipes = 3, .junctions = 3, .echo = 1};
        auto run = run_input(tree(control) + c.records + card({{5, "0"}, {5, "4"}}) + card({{10, "-2."}}));
        ASSERT_FALSE(run->ended);
        EXPECT_TRUE(has_line(*run, c.line)) << run->report;
        EXPECT_EQ(run->m().stop_flag, 1);
        // The record after the terminator is the option record, as before.
        EXPECT_EQ(run->m().extreme_count, 4);
        EXPECT_FLOAT_EQ(run->m().next_change_code, -2.0f);
    }
    // A blank terminator, or one whose junction number field is blank, is
    // no error.
    Control control{.pipes = 3, .junctions = 3, .echo = 1};
    for (const std::string& terminator : {std::string("\n"), card({{10, "5."}})}) {
        auto run = run_input(tree(control) + junction(1) + junction(2) + junction(3) + terminator +
                             card({{5, "0"}, {5, "4"}}) + card({{10, "-2."}}));
        EXPECT_EQ(run->m().stop_flag, 0) << run->report;
        EXPECT_EQ(count_of(run->report, "SHOULD END HERE"), 0);
    }
}

TEST(JunctionRecords, MoreThanEightPipesContinueUnderTheFirstEight) {
    Control c{.pipes = 10, .junctions = 11, .echo = -1};
    std::string data = control(c);
    for (int i = 1; i <= 10; ++i) data += pipe(0, 1, i + 1);
    auto run = run_input(data + "\n", Phases::Junctions);
    std::string first = "         1" + std::string(13, ' ') + ".00" + std::string(10, ' ') +
                        ".00    " + "    1    2    3    4    5    6    7    8";
    std::string second = std::string(43, ' ') + "    9   10";
    EXPECT_NE(run->report.find("\n" + first + "\n" + second + "\n"), std::string::npos)
        << run->report;
}

TEST(OptionRecords, EpsPeriodZeroAndMissingTankPipeTakeTheErrorExit) {
    Control c{.eps = 1, .pipes = 3, .junctions = 3, .echo = 1};
    std::string head = tree(c) + "\n" + "\n";
    for (auto eps : {card({{10, "24."}, {10, "0."}}),
                     card({{10, "24."}, {10, "1."}, {5, "1"}}) + card({{5, "9"}, {10, "1."}})}) {
        auto run = run_input(head + eps + card({{10, "-2."}}));
        EXPECT_EQ(run->end_kind, RunEnd::Error) << run->report;
        EXPECT_TRUE(run->report.ends_with(kErrorLine));
    }
}

TEST(OptionRecords, EntriesNamingNothingAreDataErrors) {
    Control c{.eps = 1, .pipes = 3, .junctions = 3, .echo = 1};
    std::string data = tree(c) + "\n" + "\n" +
                       card({{10, "24."}, {10, "1."}, {5, "1"}, {5, "1"}, {5, "1"}}) +
                       card({{5, "2"}, {10, "150."}, {10, "90."}, {10, "10."}}) +  // no FGN end
                       card({{5, "8"}}) + card({{5, "9"}, {5, "7"}, {5, "0"}, {10, "1."}}) +
                       card({{10, "-2."}});
    auto run = run_input(data);
    ASSERT_FALSE(run->ended) << run->report;
    EXPECT_TRUE(has_line(*run, " *** TANK  1 IS ON PIPE    2 WHICH HAS NO FIXED GRADE END ***"));
    EXPECT_TRUE(has_line(*run, " *** FIXED DEMAND JUNCTION    8 IS NOT A JUNCTION OF THE PIPE DATA ***"));
    EXPECT_TRUE(has_line(*run, " *** PRESSURE SWITCH  1 NAMES PIPE    9 WHICH IS NOT IN THE PIPE DATA ***"));
    EXPECT_TRUE(has_line(*run, " *** PRESSURE SWITCH  1 NAMES NODE    7 WHICH IS NOT A JUNCTION OF THE PIPE DATA ***"));
    EXPECT_EQ(run->m().stop_flag, 1);
    EXPECT_EQ(run->m().PipeTable.closed[2], 0);
}

// Rule records that name nothing of the data set, or hold a code no rule
// has, are data errors each reported with the rule's place; the rest of
// the input is read on.
TEST(OptionRecords, RulesNamingNothingAreDataErrors) {
    Control c{.eps = 1, .pipes = 3, .junctions = 3, .echo = 1};
    auto heading = [](int conditions, int actions) { return card({{5, std::to_string(conditions)}, {5, std::to_string(actions)}}); };
    auto condition = [](const char* subject, const char* number, const char* relation) {
        return card({{5, "0"}, {5, subject}, {5, number}, {5, relation}, {10, "10."}});
    };
    auto action = [](const char* pipe, const char* code, const char* value = "") {
        return card({{5, pipe}, {5, code}, {10, value}});
    };
    std::string data = tree(c) + "\n" + "\n" +
                       card({{10, "24."}, {10, "1."}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "8"}}) +
                       heading(1, 1) + condition("1", "77", "4") + action("2", "2") +   // no junction 77
                       heading(1, 1) + condition("2", "1", "4") + action("2", "2") +    // no tank 1
                       heading(1, 1) + condition("6", "0", "6") + action("99", "2") +   // no pipe 99
                       heading(1, 1) + condition("6", "0", "6") + action("2", "3", ".5") +  // no pump or PRV
                       heading(1, 1) + condition("6", "0", "9") + action("2", "2") +    // no relation 9
                       heading(0, 1) + action("2", "2") +                               // no condition
                       heading(1, 1) + condition("6", "0", "6") + action("2", "4") +    // a pipe held open
                       heading(1, 1) + condition("6", "0", "6") + action("2", "7") +    // no action 7
                       card({{10, "-2."}});
    auto run = run_input(data);
    ASSERT_FALSE(run->ended) << run->report;
    EXPECT_TRUE(has_line(*run, " THE EPS HAS    8 RULES AND CONTROLS - RULES ARE LOOKED AT EVERY    .1000 HOURS"));
    EXPECT_TRUE(has_line(*run, " *** RULE    1 NAMES NODE    77 WHICH IS NOT A JUNCTION OF THE PIPE DATA ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    2 NAMES TANK     1 WHICH IS NOT A TANK OF THE TANK RECORDS ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    3 NAMES PIPE    99 WHICH IS NOT IN THE PIPE DATA ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    4 SETS PIPE     2 WHICH HAS NO PUMP AND NO VALVE THAT TAKES A SETTING ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    5 HOLDS A CODE OR A VALUE THAT IS NOT KNOWN ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    6 HOLDS A CODE OR A VALUE THAT IS NOT KNOWN ***"));
    // Only a PRV or a PSV is opened fully.
    EXPECT_TRUE(has_line(*run, " *** RULE    7 HOLDS A CODE OR A VALUE THAT IS NOT KNOWN ***"));
    EXPECT_TRUE(has_line(*run, " *** RULE    8 HOLDS A CODE OR A VALUE THAT IS NOT KNOWN ***"));
    EXPECT_EQ(run->m().stop_flag, 1);
    EXPECT_EQ(run->m().next_change_code, -2.0f);  // the simulation record after the rules was read
}

// A blank record, then `records`. Built by appending: a string put in
// front of another ("\n" + text) makes GCC 12 warn falsely (-Wrestrict)
// in a Release build.
std::string blank_then(const std::string& records) {
    std::string text = "\n";
    text += records;
    return text;
}

// A negative count of a list names no list: the run ends with its line.
TEST(OptionRecords, NegativeListCountsEndTheRun) {
    Control c{.eps = 1, .pipes = 3, .junctions = 3, .echo = 1};
    std::string head = tree(c) + "\n";
    struct Case {
        std::string rest;
        const char* what;
    } cases[] = {
        {card({{5, "1"}, {5, "0"}, {5, "-1"}}), "SELECTED PIPES"},
        {card({{5, "1"}, {5, "0"}, {5, "0"}, {5, "-1"}}), "SELECTED JUNCTIONS"},
        {blank_then(card({{10, "24."}, {10, "1."}, {5, "-1"}})), "TANKS"},
        {blank_then(card({{10, "24."}, {10, "1."}, {5, "0"}, {5, "-1"}})), "FIXED DEMANDS"},
        {blank_then(card({{10, "24."}, {10, "1."}, {5, "0"}, {5, "0"}, {5, "-1"}})), "SWITCHES"},
        {blank_then(card({{10, "24."}, {10, "1."}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "-1"}})),
         "RULES"},
    };
    for (const auto& k : cases) {
        auto run = run_input(head + k.rest + "\n\n\n");
        EXPECT_EQ(run->end_kind, RunEnd::Error) << k.what;
        EXPECT_NE(run->report.find(std::string("NEGATIVE NUMBER OF ") + k.what), std::string::npos)
            << run->report;
        EXPECT_TRUE(run->report.ends_with(kErrorLine));
    }
}

// Lists longer than the fixed tables once held (50 selected pipes) are
// read whole.
TEST(OptionRecords, ListsPastTheFormerCapacityAreRead) {
    Control c{.eps = 0, .pipes = 3, .junctions = 3, .echo = 1};
    std::string list;
    for (int r = 0; r < 4; ++r) {
        std::string record;
        for (int k = 0; k < 16 && 16 * r + k < 51; ++k) record += card({{5, std::to_string(1 + (16 * r + k) % 3)}}).substr(0, 5);
        list += record + "\n";
    }
    auto run = run_input(tree(c) + "\n" + card({{5, "1"}, {5, "0"}, {5, "51"}}) + list + "   -2.\n");
    EXPECT_NE(run->end_kind, RunEnd::Error) << run->report;
    const Model& m = run->m();
    ASSERT_EQ(m.selected_pipe_count, 51);
    for (int k = 1; k <= 51; ++k) EXPECT_EQ(m.SelectedPipeList[k], 1 + (k - 1) % 3);
}

}  // namespace
}  // namespace hydran::testing
