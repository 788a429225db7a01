// Whole-program tests of the start-up dialogue, the title screen, the
// command line and the ends of a run. The expected console text is written
// from the record layouts: on the console the first character of every
// record is its carriage control and is not shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/title_screen.h"

namespace hydran::testing {
namespace {

// Appends the three console lines of one question: a blank line, a row of asterisks as long as the
// text, then the text itself. INPUT_PROMPT has 37 characters, so its row is 37 asterisks. The
// tests append to title_screen() in the order of the questions, since the whole output is compared
// at once.
void add_prompt(std::vector<std::string>& out, const std::string& text) {
    out.push_back("");
    out.push_back(std::string(text.size(), '*'));
    out.push_back(text);
}

// The dialogue asks these in this order, the last one only after a Y. The wording must match the
// console exactly, because the tests compare it character by character.
const char* INPUT_PROMPT = "Enter the name of the input data file";
const char* REPORT_PROMPT = "Enter the name of the output file or LPT1 for direct printing";
const char* LINEPLOT_PROMPT = "Do you want to create the files for LINEPLOT (Y OR N)";
const char* RESULTS_PROMPT = "Enter the name of the Results Data File for LINEPLOT";

// The first typed line answers the pause at the title, the second is the blank input name. The
// report name is still asked for before the run ends, but the LINEPLOT question is not, and the
// exact comparison would show it.
TEST(Dialogue, BlankInputNameEndsWithTheNoInputMessageOnly) {
    ScratchFolder dir;
    ProgramRun r = dir.run("typed at the pause\n\nrep.txt\n");
    auto expected = title_screen();
    add_prompt(expected, INPUT_PROMPT);
    add_prompt(expected, REPORT_PROMPT);
    expected.push_back("*** HYDRAN TERMINATED, NO INPUT FILE SPECIFIED ***");
    EXPECT_EQ(r.out, lines(expected));
    EXPECT_FALSE(dir.exists("rep.txt"));
    EXPECT_EQ(r.status, 1);
}

TEST(Dialogue, ZeroPipeControlRecordGivesAnEmptyReportAndCompletes) {
    ScratchFolder dir;
    // One blank record, which is read as a control record of zero pipes. It lets the dialogue
    // tests reach the end of a run without a network.
    dir.write("in.dat", "\n");
    ProgramRun r = dir.run("\nin.dat\nrep.txt\nN\n");
    auto expected = title_screen();
    add_prompt(expected, INPUT_PROMPT);
    add_prompt(expected, REPORT_PROMPT);
    add_prompt(expected, LINEPLOT_PROMPT);
    expected.push_back("***** HYDRAN COMPLETED *****");
    EXPECT_EQ(r.out, lines(expected));
    EXPECT_EQ(dir.read("rep.txt"), "");
    EXPECT_FALSE(dir.exists("GEOMETRY"));
    EXPECT_EQ(r.status, 0);
}

TEST(Dialogue, LowerCaseYAsksForTheResultsFileAndOpensTheLineplotFiles) {
    ScratchFolder dir;
    dir.write("in.dat", "\n");
    // A fifth line is needed here: after y the program reads the name of the results file.
    ProgramRun r = dir.run("\nin.dat\nrep.txt\ny\nres.txt\n");
    auto expected = title_screen();
    add_prompt(expected, INPUT_PROMPT);
    add_prompt(expected, REPORT_PROMPT);
    add_prompt(expected, LINEPLOT_PROMPT);
    add_prompt(expected, RESULTS_PROMPT);
    expected.push_back("***** HYDRAN COMPLETED *****");
    EXPECT_EQ(r.out, lines(expected));
    EXPECT_TRUE(dir.exists("res.txt"));
    EXPECT_TRUE(dir.exists("GEOMETRY"));
}

TEST(Dialogue, AnswersOtherThanYMeanNo) {
    // Only a lone Y or y in the first column counts, so "YES", "yy" and " Y" all mean no. Each
    // answer gets its own folder, so that a GEOMETRY file made by one cannot be seen by the next.
    for (const char* answer : {"YES", "N", "", " Y", "yy"}) {
        ScratchFolder dir;
        dir.write("in.dat", "\n");
        ProgramRun r = dir.run(std::string("\nin.dat\nrep.txt\n") + answer + "\n");
        EXPECT_EQ(r.out.find(RESULTS_PROMPT), std::string::npos) << answer;
        EXPECT_FALSE(dir.exists("GEOMETRY")) << answer;
        EXPECT_EQ(r.status, 0) << answer;
    }
}

TEST(Dialogue, BlankReportNameSendsTheReportToThePrinterSpoolFile) {
    ScratchFolder dir;
    dir.write("in.dat", "\n");
    // The empty third line is the report name; the report then goes to a file LPT1 in the working
    // folder.
    ProgramRun r = dir.run("\nin.dat\n\nN\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.exists("LPT1"));
}

TEST(Dialogue, NamesAreCutToFourteenCharacters) {
    ScratchFolder dir;
    dir.write("abcdefghijklmn", "\n");
    // 17 letters are typed, but the file on disk has the first 14, a to n. The run can complete
    // only if o, p and q are dropped.
    ProgramRun r = dir.run("\nabcdefghijklmnopq\nrep.txt\nN\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("***** HYDRAN COMPLETED *****"), std::string::npos);
}

TEST(Dialogue, MissingInputFileIsNamedAndNothingIsWritten) {
    ScratchFolder dir;
    ProgramRun r = dir.run("\nnothere.dat\nrep.txt\nN\n");
    EXPECT_NE(r.out.find("nothere.dat"), std::string::npos);
    EXPECT_EQ(r.out.find("COMPLETED"), std::string::npos);
    EXPECT_FALSE(dir.exists("rep.txt"));
    EXPECT_EQ(r.status, 1);
}

TEST(Dialogue, BlankResultsFileNameIsAClearError) {
    ScratchFolder dir;
    dir.write("in.dat", "\n");
    ProgramRun r = dir.run("\nin.dat\nrep.txt\nY\n\n");
    // The search is case-sensitive: the prompt says "Results Data File", so only the error message
    // in capitals can match.
    EXPECT_NE(r.out.find("RESULTS DATA FILE"), std::string::npos);
    EXPECT_FALSE(dir.exists("rep.txt"));
    EXPECT_EQ(r.status, 1);
}

TEST(Dialogue, EndOfConsoleInputReadsAsEmptyAnswers) {
    ScratchFolder dir;
    // With nothing to read, the pause and both names come back empty, which leads to the same end
    // as a blank input name.
    ProgramRun r = dir.run("");
    EXPECT_NE(r.out.find("*** HYDRAN TERMINATED, NO INPUT FILE SPECIFIED ***"), std::string::npos);
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, HelpAndVersion) {
    ScratchFolder dir;
    ProgramRun help = dir.run("", {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 looks only at the start of the text, so a result of 0 means that it
    // begins with these words.
    EXPECT_EQ(help.out.rfind("usage: hydran", 0), 0u);
    ProgramRun version = dir.run("", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("HYDRAN VERSION - 3.20 (build ", 0), 0u);
}

TEST(CommandLine, WrongArgumentsAreNamedWithAHintAndExitWithTwo) {
    // Only the form of the message is checked for these. The last case is one empty argument, not
    // an empty list, so args[0] exists in every case.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"a", "b", "c"}, {"--lineplot"}, {"--lineplot", "r.txt"}, {""},
    };
    for (const auto& args : cases) {
        ScratchFolder dir;
        ProgramRun r = dir.run("", args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err.rfind("hydran: ", 0), 0u) << args[0];
        EXPECT_NE(r.err.find("\ntry 'hydran --help'\n"), std::string::npos) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
}

TEST(CommandLine, SkipsTheTitleAndSendsConsoleLinesToStandardError) {
    ScratchFolder dir;
    // One line feeding junction 1. Fields go by column: the 30 columns that end the pipe record
    // are three fields of ten, the first two blank and 150.000 at the right of the third, so the
    // spacing must be kept.
    dir.write("in.dat", "0   1    1    1\nONE PIPE\n\n\n"
                        "0   0    1    100.00     12.00  100.0000                       150.000\n"
                        "     1.000    50.000    1\n\n\n   -2.0000\n");
    ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("H Y D R A N"), std::string::npos);
    EXPECT_NE(r.err.find("Regular Simulation - Case =   1\n"), std::string::npos);
    // 29 is the 28 characters of the completion line plus its newline, so nothing may follow it on
    // standard error.
    EXPECT_EQ(r.err.substr(r.err.size() - 29), "***** HYDRAN COMPLETED *****\n");
    EXPECT_TRUE(dir.exists("rep.txt"));
}

// A first control record of zero pipes: no data set, the report is not
// made, and the run is not a good one.
TEST(CommandLine, InputWithoutADataSetMakesNoReport) {
    ScratchFolder dir;
    dir.write("in.dat", "\n");
    // The dialogue ends with status 0 on this same file; with the names given as arguments it is a
    // failure. Standard error is compared whole, so a completion line would fail the test too.
    ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hydran: in.dat holds no data set\n");
    EXPECT_FALSE(dir.exists("rep.txt"));
}

TEST(CommandLine, MissingInputFileExitsWithOne) {
    ScratchFolder dir;
    ProgramRun r = dir.run("", {"nothere.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothere.dat"), std::string::npos);
}

}  // namespace
}  // namespace hydran::testing
