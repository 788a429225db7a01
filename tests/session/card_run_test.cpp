// A card set run in memory is the program's run: the report it keeps is
// the program's report byte for byte, for the bundled examples and for an
// input that cannot be read, which ends with the report's own message.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "session/card_run.h"
#include "tests/support/program_runner.h"

using namespace hydran;

namespace {

using hydran::testing::example;
using hydran::testing::ProgramRun;
using hydran::testing::ScratchFolder;

// Where two reports first part: the line's number and both lines.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream want(expected), got(actual);
    std::string w, g;
    for (int line = 1;; ++line) {
        const bool more_w = bool(std::getline(want, w)), more_g = bool(std::getline(got, g));
        if (!more_w && !more_g) return "no line differs";
        if (!more_w || !more_g || w != g)
            return "line " + std::to_string(line) + "\n expected: [" + w + "]\n   actual: [" + g + "]";
    }
}

CardRunEnd run_kept(const std::string& text, const std::string& name) {
    CardRunOptions options;
    options.keep_report = true;
    return run_card_images(text, name, options);
}

class ExampleInMemory : public ::testing::TestWithParam<const char*> {};

// The reviewed reports of examples/expected/ are the program's (the
// examples tests hold it to them).
TEST_P(ExampleInMemory, ReportIsTheProgramsByteForByte) {
    const std::string name = GetParam();
    const CardRunEnd end = run_kept(example(name + ".dat"), name + ".dat");
    EXPECT_TRUE(end.good()) << end.failure_text();
    EXPECT_TRUE(end.messages.empty()) << end.failure_text();
    const std::string expected = example("expected/" + name + ".rpt");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(end.report == expected) << first_difference(expected, end.report);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleInMemory,
                         ::testing::Values("town", "town_eps", "net2", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

// A pipe length that is no number: the run in memory stops where the
// program's run stops, with the same report, whose last line is the
// record's message, and that message is the run's failure.
TEST(CardRunInMemory, UnreadableRecordEndsWithTheReportsMessage) {
    std::string text = example("town.dat");
    const std::size_t at = text.find("5280.00");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "52X0.00");
    ScratchFolder folder;
    folder.write("bad.dat", text);
    const ProgramRun program = folder.run("", {"bad.dat", "bad.rpt"});
    EXPECT_EQ(program.status, 1) << program.err;

    const CardRunEnd end = run_kept(text, "bad.dat");
    EXPECT_FALSE(end.good());
    const std::string expected = folder.read("bad.rpt");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(end.report == expected) << first_difference(expected, end.report);
    const std::string message = "INPUT ERROR ON UNIT 5 (bad.dat), RECORD 5: '52X0.00' IS NOT A NUMBER";
    EXPECT_EQ(end.last_report_line(), "*** " + message);
    EXPECT_EQ(end.failure_text(), message);
}

}  // namespace
