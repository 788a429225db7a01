// No slip of the user destroys a file: an output is never the input or
// another output, a run that cannot start leaves every file as it was, the
// report on standard output goes where standard output goes, and a lost
// printout is a failed run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(FileSafety, InputNamedAsTheReportIsLeftByteForByte) {
    ScratchFolder dir;
    const std::string data = example("town.dat");
    dir.write("same.dat", data);
    ProgramRun r = dir.run("", {"same.dat", "same.dat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.read("same.dat"), data);
    EXPECT_TRUE(contains(r.err, "IS THE INPUT DATA FILE 'same.dat'")) << r.err;
    EXPECT_FALSE(contains(r.err, "COMPLETED")) << r.err;
}

// The report and the data file swapped: the old report opens with a blank
// record (no data set), so neither file may change.
TEST(FileSafety, SwappedNamesLeaveBothFilesByteForByte) {
    ScratchFolder dir;
    const std::string data = example("town.dat");
    dir.write("swap.dat", data);
    ASSERT_EQ(dir.run("", {"swap.dat", "swap.rpt"}).status, 0);
    const std::string report = dir.read("swap.rpt");
    ASSERT_FALSE(report.empty());
    ProgramRun r = dir.run("", {"swap.rpt", "swap.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hydran: swap.rpt holds no data set\n");
    EXPECT_EQ(dir.read("swap.dat"), data);
    EXPECT_EQ(dir.read("swap.rpt"), report);
}

// An empty input, or one whose first control record has no pipes, leaves
// an existing report alone on the command line.
TEST(FileSafety, InputWithoutADataSetLeavesTheReport) {
    for (const std::string& input : {std::string(""), std::string("\n"),
                                     std::string("0   1    0\nMORE\n")}) {
        ScratchFolder dir;
        dir.write("in.dat", input);
        dir.write("rep.txt", "KEEP ME\n");
        ProgramRun r = dir.run("", {"--lineplot", "res.txt", "in.dat", "rep.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "hydran: in.dat holds no data set\n");
        EXPECT_EQ(dir.read("rep.txt"), "KEEP ME\n");
        EXPECT_FALSE(dir.exists("res.txt"));
        EXPECT_FALSE(dir.exists("res.geo"));
    }
}

// Files are compared as files: another spelling of the name and a hard
// link are the same file; two outputs of one run may not be one file.
TEST(FileSafety, EverySpellingOfOneFileIsCaught) {
    ScratchFolder dir;
    const std::string data = example("town.dat");
    dir.write("town.dat", data);
    ASSERT_EQ(::link((dir.path() + "/town.dat").c_str(), (dir.path() + "/link.dat").c_str()), 0);
    fs::create_directory(fs::path(dir.path()) / "sub");
    const std::vector<std::vector<std::string>> cases = {
        {"town.dat", "./town.dat"},
        {"town.dat", "sub/../town.dat"},
        {"town.dat", "link.dat"},
        {"town.dat", dir.path() + "/town.dat"},
        {"--lineplot", "town.dat", "town.dat", "rep.txt"},
        {"--lineplot", "out.txt", "town.dat", "out.txt"},
        {"--lineplot", "res.geo", "town.dat", "rep.txt"},
        {"--lineplot", "res.txt", "town.dat", "./res.geo"},
    };
    for (const auto& args : cases) {
        ProgramRun r = dir.run("", args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_TRUE(contains(r.err, "NO FILE WAS OPENED")) << r.err;
        EXPECT_EQ(dir.read("town.dat"), data) << args.back();
        for (const char* made : {"rep.txt", "out.txt", "res.txt", "res.geo"})
            EXPECT_FALSE(dir.exists(made)) << made << " after " << args.back();
    }
}

// The dialogue opens its files in its own order, but refuses the same.
TEST(FileSafety, DialogueRefusesTheInputAsTheReport) {
    ScratchFolder dir;
    const std::string data = example("town.dat");
    dir.write("town.dat", data);
    ProgramRun r = dir.run("\ntown.dat\n./town.dat\nN\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "IS THE INPUT DATA FILE 'town.dat'")) << r.out;
    EXPECT_EQ(dir.read("town.dat"), data);
}

// A later file that cannot be opened (the geometry file is a folder here:
// GEOMETRY for the dialogue, res.geo for the command line) leaves the
// earlier ones as they were: an existing report keeps its contents and a
// results file that did not exist is not left behind.
TEST(FileSafety, UnopenableLaterFileLeavesEarlierOnesIntact) {
    for (bool dialogue : {false, true}) {
        ScratchFolder dir;
        dir.write("town.dat", example("town.dat"));
        dir.write("rep.txt", "OLD REPORT\n");
        fs::create_directory(fs::path(dir.path()) / (dialogue ? "GEOMETRY" : "res.geo"));
        ProgramRun r = dialogue ? dir.run("\ntown.dat\nrep.txt\nY\nres.txt\n")
                                : dir.run("", {"--lineplot", "res.txt", "town.dat", "rep.txt"});
        EXPECT_EQ(r.status, 1) << dialogue;
        EXPECT_TRUE(contains(dialogue ? r.out : r.err, "CANNOT OPEN THE GEOMETRY FILE"));
        EXPECT_EQ(dir.read("rep.txt"), "OLD REPORT\n") << dialogue;
        EXPECT_FALSE(dir.exists("res.txt")) << dialogue;
    }
}

// The equation-structure file is opened during the run: named like the
// input, it must not be written over it.
TEST(FileSafety, EquationFileIsNeverTheInput) {
    ScratchFolder dir;
    const std::string data = example("town.dat");
    // Option record field 5 = 1: write the equation structure to EQUS.
    // The option record follows the blank record that ends the junctions.
    std::istringstream in(data);
    std::string line, changed;
    bool junctions_ended = false, option_done = false;
    for (int n = 1; std::getline(in, line); ++n) {
        if (junctions_ended && !option_done) {
            line = "    0    0    0    0    1";
            option_done = true;
        } else if (n > 4 && line.find_first_not_of(' ') == std::string::npos) {
            junctions_ended = true;
        }
        changed += line + "\n";
    }
    ASSERT_NE(changed, data);
    dir.write("EQUS", changed);
    ProgramRun wrote = dir.run("", {"EQUS", "rep.txt"});
    EXPECT_EQ(dir.read("EQUS"), changed) << wrote.err;
    EXPECT_EQ(wrote.status, 1);
    EXPECT_TRUE(contains(dir.read("rep.txt"), "THE FILE (EQUS) CANNOT BE OPENED FOR WRITING"));
    // The same data under another name write the file.
    dir.write("eq.dat", changed);
    ProgramRun good = dir.run("", {"eq.dat", "eq.rpt"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(dir.exists("EQUS"));
    EXPECT_NE(dir.read("EQUS"), changed);
}

// Without a REPORT the report goes to the standard output the program was
// given: appended to a log, after what a script wrote before it.
TEST(FileSafety, ReportOnStandardOutputKeepsWhatCameBefore) {
    ScratchFolder dir;
    dir.write("town.dat", example("town.dat"));
    ASSERT_EQ(dir.run("", {"town.dat", "town.rpt"}).status, 0);
    const std::string report = dir.read("town.rpt");
    dir.write("log.txt", "EARLIER LOG LINE\n");
    ProgramRun appended = dir.shell("\"$HYDRAN\" town.dat >> log.txt 2> /dev/null");
    EXPECT_EQ(appended.status, 0);
    EXPECT_EQ(dir.read("log.txt"), "EARLIER LOG LINE\n" + report);
    ProgramRun grouped = dir.shell("(echo HEADER; \"$HYDRAN\" town.dat) > both.txt 2> /dev/null");
    EXPECT_EQ(grouped.status, 0);
    EXPECT_EQ(dir.read("both.txt"), "HEADER\n" + report);
    // Sent back into the input, the report is refused before anything runs.
    const std::string data = dir.read("town.dat");
    ProgramRun into_input = dir.shell("\"$HYDRAN\" town.dat >> town.dat");
    EXPECT_EQ(into_input.status, 2);
    EXPECT_EQ(dir.read("town.dat"), data);
}

// The print spooler: a fake lpr on PATH stands in for it.
TEST(FileSafety, FailingPrintSpoolerFailsTheRun) {
    ScratchFolder dir;
    dir.write("town.dat", example("town.dat"));
    fs::create_directory(fs::path(dir.path()) / "bin");
    dir.write("bin/lpr", "#!/bin/sh\ncat > printed.txt\nexit 3\n");
    fs::permissions(fs::path(dir.path()) / "bin/lpr", fs::perms::owner_all);
    ProgramRun failed = dir.shell("PATH=\"$PWD/bin:$PATH\" \"$HYDRAN\" town.dat LPT1");
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(contains(failed.err, "*** THE PRINT SPOOLER FAILED WITH EXIT STATUS 3")) << failed.err;
    EXPECT_FALSE(dir.exists("LPT1")) << "the spooler, not the spool file, took the report";

    dir.write("bin/lpr", "#!/bin/sh\ncat > printed.txt\n");
    ProgramRun printed = dir.shell("PATH=\"$PWD/bin:$PATH\" \"$HYDRAN\" town.dat LPT1");
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_FALSE(contains(printed.err, "SPOOLER")) << printed.err;
    EXPECT_TRUE(contains(dir.read("printed.txt"), "THE NET SYSTEM DEMAND ="));
}

}  // namespace
}  // namespace hydran::testing
