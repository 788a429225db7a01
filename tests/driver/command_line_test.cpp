// The command line tells what went wrong: which argument, which data set
// and why, and an exit status that never reports a failure as success.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string last_line(const std::string& text) {
    auto all = split_lines(text);
    return all.empty() ? std::string() : all.back();
}

// town.dat with the pipe number of its second pipe record (columns 71-80)
// set to 0, a data error; its last simulation record then says whether
// another data set follows.
std::string town_with_bad_pipe_number(const char* last_code) {
    auto all = split_lines(example("town.dat"));
    all[5] = all[5].substr(0, 70) + "         0";
    all.back() = last_code;
    std::string text;
    for (const auto& l : all) text += l + "\n";
    return text;
}

// A reservoir feeding junction 1, and junction 2 reached only by a closed
// line: its row of the system is empty.
std::string closed_junction_data_set() {
    char control[96], open_pipe[96], closed_pipe[96];
    std::snprintf(control, sizeof control, "0%4d%5d%5d%5d%5d%5d%5d%5d\n", 1, 2, 2, 0, 0, 0, 0, 0);
    std::snprintf(open_pipe, sizeof open_pipe, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", 0,
                  1, 100.0, 12.0, 100.0, 0.0, 0.0, 150.0);
    std::snprintf(closed_pipe, sizeof closed_pipe, "2%4d%5d%10.2f%10.2f%10.4f\n", 1, 2, 100.0,
                  12.0, 100.0);
    return std::string(control) + "CLOSED JUNCTION\n\n\n" + open_pipe + closed_pipe +
           "     1.000    50.000    1\n     1.000    50.000    2\n\n\n   -2.0000\n";
}

TEST(Arguments, WrongArgumentIsNamedWithAHintAndStatusTwo) {
    const struct {
        std::vector<std::string> args;
        const char* complaint;
    } cases[] = {
        {{"--foo", "town.dat"}, "unknown option '--foo'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--help=all"}, "unknown option '--help=all'"},
        {{"a", "b", "c"}, "too many file names: 'c' after INPUT and REPORT"},
        {{"--lineplot"}, "option '--lineplot' needs the name of the results data file"},
        {{"--lineplot", "r.txt"}, "no INPUT data file named"},
        {{""}, "an empty file name"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        ProgramRun r = dir.run("", c.args);
        EXPECT_EQ(r.status, 2) << c.complaint;
        EXPECT_EQ(r.err, std::string("hydran: ") + c.complaint + "\ntry 'hydran --help'\n");
        EXPECT_EQ(r.out, "") << c.complaint;
    }
}

TEST(Arguments, ShortFormsAndTheEndOfTheOptions) {
    ScratchFolder dir;
    EXPECT_EQ(dir.run("", {"-h"}).out, dir.run("", {"--help"}).out);
    EXPECT_EQ(dir.run("", {"-h"}).status, 0);
    EXPECT_EQ(dir.run("", {"-V"}).out, dir.run("", {"--version"}).out);
    EXPECT_EQ(dir.run("", {"-V"}).status, 0);
    // After -- a name that begins with '-' is a file.
    dir.write("-town.dat", example("town.dat"));
    ProgramRun r = dir.run("", {"--", "-town.dat", "-town.rpt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("-town.rpt").find("THE NET SYSTEM DEMAND"), std::string::npos);
}

// A message that stops the analysis takes the completion exit after it;
// the run is still a failed one, in both modes.
TEST(ExitStatus, AnalysisStoppedByAMessageIsAFailure) {
    ScratchFolder dir;
    dir.write("closed.dat", closed_junction_data_set());
    ProgramRun command = dir.run("", {"closed.dat", "closed.rpt"});
    EXPECT_EQ(command.status, 1);
    EXPECT_NE(dir.read("closed.rpt").find(" *** ALL PIPES CONNECTING JUNCTION   2 ARE CLOSED"),
              std::string::npos);
    EXPECT_EQ(last_line(command.err),
              "hydran: data set 1 (CLOSED JUNCTION): run ended: ALL PIPES CONNECTING JUNCTION 2 "
              "ARE CLOSED - INPUT DATA MUST BE CORRECTED");
    ProgramRun dialogue = dir.run("\nclosed.dat\nd.rpt\nN\n");
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(last_line(dialogue.out), "***** HYDRAN COMPLETED *****");
}

// One line per data set that was not analysed, after everything else on
// standard error; a data set analysed in between gets none.
TEST(Summary, OneLinePerStoppedDataSetWithTheFirstMessage) {
    ScratchFolder dir;
    dir.write("two.dat", town_with_bad_pipe_number("   -1.0000") + example("town.dat"));
    ProgramRun r = dir.run("", {"two.dat", "two.rpt"});
    EXPECT_EQ(r.status, 1);
    auto err = split_lines(r.err);
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err[err.size() - 2], "***** HYDRAN COMPLETED *****");
    EXPECT_EQ(err.back(),
              "hydran: data set 1 (EPANET Example Network 1): not analysed: PIPE RECORD 2 HAS AN "
              "INVALID PIPE NUMBER (1 more in two.rpt)");

    // On standard output the report is named as such; the dialogue's
    // console stays as it is.
    ProgramRun piped = dir.run("", {"two.dat"});
    EXPECT_EQ(last_line(piped.err),
              "hydran: data set 1 (EPANET Example Network 1): not analysed: PIPE RECORD 2 HAS AN "
              "INVALID PIPE NUMBER (1 more in the report)");
    ProgramRun dialogue = dir.run("\ntwo.dat\nd.rpt\nN\n");
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(dialogue.out.find("hydran:"), std::string::npos);
}

TEST(Summary, DataCheckOnlyAndRunEndingErrors) {
    ScratchFolder dir;
    // Column 25 of the control record: check the data only.
    std::string check_only = example("town.dat");
    check_only[24] = '1';
    dir.write("check.dat", check_only);
    ProgramRun checked = dir.run("", {"check.dat", "check.rpt"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(last_line(checked.err),
              "hydran: data set 1 (EPANET Example Network 1): not analysed: the control record "
              "asks for a check of the data only");

    // A run that ends on a read error names it, as the file layer said it.
    // The file ends after its seventh record, the third pipe record.
    std::string town = example("town.dat");
    std::size_t end = 0;
    for (int i = 0; i < 7; ++i) end = town.find('\n', end) + 1;
    dir.write("short.dat", town.substr(0, end));
    ProgramRun cut = dir.run("", {"short.dat", "short.rpt"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(last_line(cut.err).rfind("hydran: data set 1 (EPANET Example Network 1): run "
                                       "ended: END OF FILE ON UNIT 5 (short.dat)",
                                       0),
              0u)
        << cut.err;
}

// A tab in a fixed-column record would be read as one column; the record
// is refused, by number and column, with the way out.
TEST(DataFile, TabIsNamedByRecordAndColumnNotMisread) {
    ScratchFolder dir;
    auto all = split_lines(example("town.dat"));
    // The first pipe record, its node fields closed up with tabs as an
    // editor would: "0<TAB>11<TAB>12 ...".
    ASSERT_GE(all[4].size(), 11u);
    std::string node1 = all[4].substr(1, 4), node2 = all[4].substr(5, 5);
    node1.erase(0, node1.find_first_not_of(' '));
    node2.erase(0, node2.find_first_not_of(' '));
    all[4] = all[4].substr(0, 1) + "\t" + node1 + "\t" + node2 + all[4].substr(10);
    std::string text;
    for (const auto& l : all) text += l + "\n";
    dir.write("tab.dat", text);
    ProgramRun r = dir.run("", {"tab.dat", "tab.rpt"});
    EXPECT_EQ(r.status, 1);
    const std::string message =
        " *** INPUT ERROR ON UNIT 5 (tab.dat), RECORD 5, COLUMN 2: A TAB CHARACTER - THE DATA "
        "FILE MUST USE SPACES IN ITS COLUMNS (FOR TABS: expand -t 8)";
    EXPECT_NE(r.err.find(message + "\n"), std::string::npos) << r.err;
    const std::string report = dir.read("tab.rpt");
    EXPECT_NE(report.find(message), std::string::npos);
    EXPECT_EQ(report.find("DISCONNECTED"), std::string::npos);
    EXPECT_EQ(last_line(report), message) << "nothing read after the record";
}

}  // namespace
}  // namespace hydran::testing
