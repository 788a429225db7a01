// Whole-program tests of the opening lines of a data set's report and of
// the ends of a run, written from the record layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

// One data set: a reservoir feeding junction 1 through one pipe, checked
// but not analysed when `stop` is 1; the run ends after it.
std::string one_pipe_data_set(int unit_code, int stop, float gravity, float viscosity,
                              int node2 = 1, int pipe_number = 0) {
    // The control record fills 80 columns (1 + 4 + 7 x 5 + 3 x 10 + 2 x 5), so with its newline
    // and terminator it takes 82 of the 96 bytes. Widen the buffer before adding a field, since
    // snprintf would cut the record short and drop its newline.
    char control[96];
    std::snprintf(control, sizeof control, "0%4d%5d%5d%5d%5d%5d%5d%5d%10.6f%10.6f%10.7f%5d%5d\n",
                  unit_code, 1, 1, 0, stop, 0, 0, 0, 0.0, gravity, viscosity, 0,
                  pipe_number != 0 ? 1 : 0);
    char pipe[96];
    // Node 0 is the reservoir end, whose grade is the 150.0. The pipe number has ten columns, so
    // even 100000 fits without moving another field.
    std::snprintf(pipe, sizeof pipe, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f%10d\n", 0, node2,
                  100.0, 12.0, 100.0, 0.0, 0.0, 150.0, pipe_number);
    char junction[64];
    std::snprintf(junction, sizeof junction, "%10.3f%10.3f%5d\n", 1.0, 50.0, node2);
    // Records are read by position: control, three titles (two blank), pipe, junction, two blank
    // records, then the simulation record whose -2 ends the run. The pipe is therefore record 5.
    return std::string(control) + "ONE PIPE\n\n\n" + pipe + junction + "\n" + "\n" +
           "   -2.0000\n";
}

// Gives the text up to and including its `count`-th newline, or all of it when there are fewer:
// two lines of "a\nb\nc" are "a\nb\n".
std::string first_lines(const std::string& text, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count && pos != std::string::npos; ++i) {
        pos = text.find('\n', pos);
        // Stepping on from npos would wrap to 0 and start again at the top, so a failed search is
        // left as it is and ends the loop.
        if (pos != std::string::npos) ++pos;
    }
    return pos == std::string::npos ? text : text.substr(0, pos);
}

// With gravity and viscosity both 0, neither gets a line of its own here. The heading is the fifth
// line and the summary title the ninth.
TEST(ReportOpening, UnitHeadingOfEveryUnitCode) {
    const struct {
        int code;
        const char* heading;
    } cases[] = {
        {0, " FLOWRATE IS EXPRESSED IN CFS AND PRESSURE IN PSIG"},
        {1, " FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG"},
        {2, " FLOWRATE IS EXPRESSED IN MGD AND PRESSURE IN PSIG"},
        {3, "  FLOWS ARE EXPRESSED IN CMD AND PRESSURES IN Kg/cm^2"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        dir.write("in.dat", one_pipe_data_set(c.code, 1, 0.0f, 0.0f));
        ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
        std::string expected = lines({"", "", "", "", c.heading, "", "", "",
                                      " A SUMMARY OF THE ORIGINAL DATA FOLLOWS", "", ""});
        EXPECT_EQ(first_lines(dir.read("rep.txt"), 11), expected) << c.code;
        EXPECT_EQ(r.status, 1) << "a data set stopped before its analysis";
    }
}

TEST(ReportOpening, OtherUnitCodesHaveNoHeading) {
    ScratchFolder dir;
    dir.write("in.dat", one_pipe_data_set(7, 1, 0.0f, 0.0f));
    dir.run("", {"in.dat", "rep.txt"});
    EXPECT_EQ(first_lines(dir.read("rep.txt"), 3),
              lines({"", " A SUMMARY OF THE ORIGINAL DATA FOLLOWS", ""}));
}

TEST(ReportOpening, DarcyWeisbachAndSpecificGravityLines) {
    ScratchFolder dir;
    dir.write("in.dat", one_pipe_data_set(1, 1, 0.85f, 0.0000121f));
    dir.run("", {"in.dat", "rep.txt"});
    std::string expected = lines({
        "", "", "", "", " FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG", "", "", "",
        " A SUMMARY OF THE ORIGINAL DATA FOLLOWS", "", "", "",
        " THE DARCY WEISBACH HEAD LOSS EQUATION IS USED, THE KINEMATIC VIS. =  .0000121", "",
        " THE SPECIFIC GRAVITY OF THIS LIQUID =   .85"});
    EXPECT_EQ(first_lines(dir.read("rep.txt"), 15), expected);
}

// `stop` is 0 here, so the status of 1 comes from the error exit and not from a data set that was
// only checked.
TEST(RunEnds, ErrorExitEndsTheReportWithItsMessageAndStillCompletes) {
    ScratchFolder dir;
    // A pipe number beyond the five-column fields that name pipes.
    dir.write("in.dat", one_pipe_data_set(1, 0, 0.0f, 0.0f, 1, 100000));
    ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
    std::string report = dir.read("rep.txt");
    const std::string tail =
        "\n\n *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***\n";
    // A report shorter than the message would make the subtraction below wrap around, so the test
    // must stop here.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    // On the command line a line after the completion message says where
    // the run ended and why.
    EXPECT_EQ(r.err, "***** HYDRAN COMPLETED *****\n"
                     "hydran: data set 1 (ONE PIPE): run ended: INAPPROPIATE INPUT DATA HAS "
                     "PRODUCED A CONDITION WHICH IS UNACCEPTABLE\n");
    EXPECT_EQ(r.status, 1);
}

TEST(RunEnds, ReadErrorNamesUnitRecordAndTextAndKeepsTheReport) {
    ScratchFolder dir;
    std::string data = one_pipe_data_set(1, 1, 0.0f, 0.0f);
    // Ten characters replace ten, so the later columns stay in place and only the length field of
    // the pipe record is unreadable.
    data.replace(data.find("    100.00"), 10, "    1O0.00");  // letter O typed for a zero
    dir.write("in.dat", data);
    ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
    EXPECT_NE(r.err.find("UNIT 5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("RECORD 5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1O0.00"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("***** HYDRAN COMPLETED *****"), std::string::npos);
    // The summary title was printed before the pipe record was read, and the error must not lose
    // it.
    EXPECT_NE(dir.read("rep.txt").find("A SUMMARY OF THE ORIGINAL DATA FOLLOWS"),
              std::string::npos);
    EXPECT_EQ(r.status, 1);
}

TEST(RunEnds, TruncatedInputEndsCleanly) {
    ScratchFolder dir;
    std::string data = one_pipe_data_set(1, 1, 0.0f, 0.0f);
    // Only the control record is left, so the input runs out at the first title.
    dir.write("in.dat", data.substr(0, data.find("ONE PIPE")));
    ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
    EXPECT_NE(r.err.find("UNIT 5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("***** HYDRAN COMPLETED *****"), std::string::npos);
    EXPECT_EQ(r.status, 1);
}

TEST(RunEnds, ReportThatCannotBeWrittenIsAClearConsoleMessage) {
    ScratchFolder dir;
    dir.write("in.dat", one_pipe_data_set(1, 1, 0.0f, 0.0f));
    // On Linux /dev/full can be opened, but writing to it fails for want of space, so the fault
    // shows at a write or flush and not at the open.
    ProgramRun r = dir.run("", {"in.dat", "/dev/full"});
    EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace hydran::testing
