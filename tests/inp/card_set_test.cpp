// The card writer: the fields it chooses, what it refuses, and the records
// of a set past the card format's fields, each read back through the
// program's own input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "inp/card_check.h"
#include "inp/card_set.h"

namespace {

using namespace hydran::inp;

// The node fields of the pipe records as the writer chooses them: today's
// records while every first node fits columns 2-5, else a W in column 2
// of the control record and both nodes in five columns; a number past
// five columns is refused. Every set reads back as itself, nodes included.
TEST(WideNodes, WriterWidensTheNodeFieldsOnlyWhenAFirstNodeNeedsIt) {
    auto set_of = [](int a, int b) {
        CardSet s;
        s.title[0] = "NODE FIELDS";
        s.accuracy = 0.005;
        s.pipes.push_back({0, 0, a, 100, 12, 120, 0, 0, 200, 1, {}});
        s.pipes.push_back({0, a, b, 1000, 8, 100, 0, 0, 0, 2, {}});
        s.junctions.push_back({std::min(a, b), 1, 50});
        s.junctions.push_back({std::max(a, b), 2, 40});
        return s;
    };
    const struct {
        const char* name;
        int a, b;
        const char* control;  // the control record's first 15 columns
        const char* pipe;     // pipe 2's first 21 columns
    } cases[] = {
        {"first node 9999, second 99999", 9999, 99999, "0   1    2    2", "0999999999   1000.00"},
        {"first node 10000", 10000, 1, "0W  1    2    2", "010000    1   1000.00"},
        {"first node 99999", 99999, 10000, "0W  1    2    2", "09999910000   1000.00"},
        {"first node 100000", 100000, 1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CardSet s = set_of(c.a, c.b);
        std::string text, error;
        const bool written = write_card_images(s, text, error);
        if (!c.control) {
            EXPECT_FALSE(written);
            EXPECT_NE(error.find("a value does not fit its field"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(written) << error;
        EXPECT_EQ(needs_wide_nodes(s), c.control[1] == 'W');
        EXPECT_EQ(text.substr(0, 15), c.control);
        const std::size_t pipe2 = text.find('\n', text.find("200.000")) + 1;
        EXPECT_EQ(text.substr(pipe2, std::strlen(c.pipe)), c.pipe) << text;
        EXPECT_TRUE(check_card_images(text, s, error)) << error;
    }
}

// A title is text: an asterisk in it is not the writer's mark of a number
// too wide for its field, which still refuses the set.
TEST(CardSet, TitleMayHoldAnAsteriskButANumberMayNotOverflow) {
    CardSet set;
    set.title[0] = "Global Water Full network - Peak Day (Avg * 1.9)";
    set.pipes.push_back({.node1 = 0, .node2 = 1, .length = 1000, .diameter = 12, .roughness = 100, .fixed_grade = 200,
                         .number = 1});
    set.junctions.push_back({.number = 1, .demand = 10, .elevation = 100});
    std::string text, error;
    EXPECT_TRUE(write_card_images(set, text, error)) << error;
    EXPECT_NE(text.find("\nGlobal Water Full network - Peak Day (Avg * 1.9) "), std::string::npos) << text;
    set.pipes[0].length = 1.0e12;
    EXPECT_FALSE(write_card_images(set, text, error));
    EXPECT_EQ(error.rfind("a value does not fit its field: 0   0    1**********", 0), 0u) << error;
}

// A chain of `junctions` junctions numbered from `first`, fed by one fixed
// grade pipe: pipes numbered from `first_pipe`.
CardSet chain(int junctions, int first, int first_pipe) {
    CardSet s;
    s.title[0] = "CHAIN";
    s.accuracy = 0.005;
    s.pipes.push_back({.node1 = 0, .node2 = first, .length = 100, .diameter = 12, .roughness = 120,
                       .fixed_grade = 200, .number = first_pipe});
    for (int k = 1; k < junctions; ++k)
        s.pipes.push_back({.node1 = first + k - 1, .node2 = first + k, .length = 100, .diameter = 12,
                           .roughness = 120, .number = first_pipe + k});
    for (int k = 0; k < junctions; ++k) s.junctions.push_back({.number = first + k, .demand = 1, .elevation = 50});
    return s;
}

// What a card set cannot hold is named with the field that limits it, and
// nothing else is: a set within every field has no misfit.
TEST(CardSet, MisfitsNameTheFieldsTheSetPasses) {
    const struct {
        const char* name;
        CardSet set;
        std::vector<std::string> misfits;
    } cases[] = {
        {"within", chain(3, 99997, 99997), {}},
        {"junction number", chain(3, 99998, 1),
         {"junction number 100000 does not fit a card set: its node fields hold at most 99999"}},
        {"pipe number", chain(2, 1, 99999),
         {"pipe number 100000 does not fit a card set: its number fields hold at most 99999"}},
        {"counts", chain(100000, 1, 1),
         {"100000 pipes do not fit a card set: its count fields hold at most 99999",
          "100000 junctions do not fit a card set: its count fields hold at most 99999",
          "junction number 100000 does not fit a card set: its node fields hold at most 99999",
          "pipe number 100000 does not fit a card set: its number fields hold at most 99999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(card_format_misfits(c.set), c.misfits);
    }
}

// Past the card format, the records an import hands to a run in memory
// hold every number in full and read back as the set, numbers and counts
// included; the card format's own text of the same set would not.
TEST(CardSet, UnboundedRecordsReadBackPastTheCardFormat) {
    const CardSet set = chain(100001, 1, 1);
    std::string text, error;
    ASSERT_TRUE(write_card_images(set, text, error, RecordFields::Unbounded)) << error;
    EXPECT_EQ(text.substr(0, 25), "0   1    100001    100001") << text.substr(0, 80);
    EXPECT_TRUE(check_card_images(text, set, error, RecordFields::Unbounded)) << error;
    EXPECT_FALSE(write_card_images(set, text, error));
}

}  // namespace

namespace {

// Two junctions between fixed grades of 100 and 50, the line between them
// holding a valve.
CardSet valve_line(std::vector<CardValve> valves) {
    CardSet s;
    s.title[0] = "VALVES";
    s.accuracy = 0.005;
    s.pipes.push_back({.node1 = 0, .node2 = 1, .length = 1000, .diameter = 12, .roughness = 100, .fixed_grade = 100,
                       .number = 1});
    s.pipes.push_back({.node1 = 1, .node2 = 2, .length = 1, .diameter = 12, .roughness = 100, .number = 2});
    s.pipes.push_back({.node1 = 2, .node2 = 0, .length = 1000, .diameter = 12, .roughness = 100, .fixed_grade = 50,
                       .number = 3});
    s.junctions.push_back({.number = 1, .demand = 0, .elevation = 10});
    s.junctions.push_back({.number = 2, .demand = 0, .elevation = 10});
    s.valves = std::move(valves);
    return s;
}

}  // namespace

// The valve records follow the option record, which counts them in columns
// 41-45 (a set without valves keeps its option record as it was); a GPV's
// curve follows its record. Every set reads back as itself.
TEST(CardSet, ValveRecordsFollowTheOptionRecordThatCountsThem) {
    const struct {
        const char* name;
        std::vector<CardValve> valves;
        const char* after_junctions;  // the records after the junctions' blank record
    } cases[] = {
        {"none", {}, "\n   -2.0000"},
        {"an FCV", {{2, CARD_VALVE_FCV, 900, {}}}, "    0    0    0    0    0    0    0    0    1\n    2    1   900.000\n   -2.0000"},
        {"a GPV of five points",
         {{2, CARD_VALVE_GPV, 0, {{0, 0}, {1000, 10}, {2000, 15}, {3000, 20}, {4000, 30}}}},
         "    0    0    0    0    0    0    0    0    1\n    2    4      .000    5\n"
         "      .000      .000  1000.000    10.000  2000.000    15.000  3000.000    20.000\n"
         "  4000.000    30.000\n   -2.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CardSet s = valve_line(c.valves);
        std::string text, error;
        ASSERT_TRUE(write_card_images(s, text, error)) << error;
        const std::size_t blank = text.find("\n\n") + 2;
        EXPECT_EQ(text.substr(blank, std::strlen(c.after_junctions)), c.after_junctions) << text;
        EXPECT_TRUE(check_card_images(text, s, error)) << error;
    }
}

// A real too small for its field's decimals (a viscosity a hundred
// thousand times water's) is written in exponent form and reads back as
// itself; one too large for its field still refuses the set.
TEST(CardSet, RealTooSmallForItsDecimalsIsWrittenWithAnExponent) {
    CardSet s = valve_line({});
    s.viscosity = 1.21e-10;
    std::string text, error;
    ASSERT_TRUE(write_card_images(s, text, error)) << error;
    EXPECT_EQ(text.substr(60, 10), " 1.210E-10") << text;
    EXPECT_TRUE(check_card_images(text, s, error)) << error;
}
