// The console dialogue and the command line run the same analysis: the
// same report byte for byte, with the console lines on standard output in
// the dialogue and on standard error on the command line. The commands
// shown in the README are run here as they stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

namespace fs = std::filesystem;

// What follows the last prompt of the dialogue on the console.
std::string after_dialogue(const std::string& console) {
    const std::string last_prompt = "Do you want to create the files for LINEPLOT (Y OR N)\n";
    std::size_t pos = console.find(last_prompt);
    return pos == std::string::npos ? console : console.substr(pos + last_prompt.size());
}

TEST(Modes, DialogueAndCommandLineWriteTheSameReport) {
    for (const char* example : {"town.dat", "two_zone.dat", "town_eps.dat"}) {
        ScratchFolder dir;
        dir.write(example, source_text(std::string("examples/") + example));
        ProgramRun dialogue = dir.run(std::string("\n") + example + "\ndialogue.rpt\nN\n");
        ProgramRun command = dir.run("", {example, "command.rpt"});
        ProgramRun piped = dir.run("", {example});
        ASSERT_EQ(dialogue.status, 0) << example;
        ASSERT_EQ(command.status, 0) << example;
        const std::string report = dir.read("dialogue.rpt");
        EXPECT_FALSE(report.empty()) << example;
        EXPECT_EQ(dir.read("command.rpt"), report) << example;
        EXPECT_EQ(piped.out, report) << "the report on standard output: " << example;
        // The console lines of the analysis: standard output in the
        // dialogue, standard error on the command line.
        EXPECT_EQ(after_dialogue(dialogue.out), command.err) << example;
        EXPECT_EQ(command.out, "") << example;
        EXPECT_EQ(piped.err, command.err) << example;
    }
}

TEST(Modes, LineplotFilesAreTheSameInBothModes) {
    ScratchFolder dir;
    dir.write("town.dat", source_text("examples/town.dat"));
    ASSERT_EQ(dir.run("\ntown.dat\nd.rpt\nY\nd.res\n").status, 0);
    std::string geometry = dir.read("GEOMETRY");
    ASSERT_EQ(dir.run("", {"--lineplot", "c.res", "town.dat", "c.rpt"}).status, 0);
    EXPECT_EQ(dir.read("c.res"), dir.read("d.res"));
    EXPECT_EQ(dir.read("c.geo"), geometry);
    EXPECT_FALSE(geometry.empty());
}

// Every line of the README that shows a command line of the programs
// ("    $ hydran ...", "    $ hydran-view ...") is run in a folder holding
// the example files.
TEST(Readme, CommandLinesShownInTheReadmeRun) {
    std::istringstream readme(source_text("README.md"));
    std::vector<std::string> commands;
    for (std::string line; std::getline(readme, line);) {
        const std::string prompt = "    $ hydran";
        if (line.rfind(prompt, 0) != 0) continue;
        // Without the automatic layout hydran-view needs a map file.
        if (!HYDRAN_VIEW_LAYOUT && line.find("hydran-view") != std::string::npos) continue;
        commands.push_back(line.substr(6));
    }
    ASSERT_GE(commands.size(), 4u);
    const std::string bin_dir = HYDRAN_PROGRAM_PATH;
    for (const auto& command : commands) {
        ScratchFolder dir;
        for (const auto& entry : fs::directory_iterator(fs::path(HYDRAN_SOURCE_DIR) / "examples"))
            if (entry.path().extension() == ".dat")
                fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
        // A line may chain commands (a run, then the viewer on its files).
        std::string shell = "cd '" + dir.path() + "' && export PATH='" + bin_dir +
                            "':\"$PATH\" HYDRAN_NO_SPOOLER=1 && { " + command +
                            "; } > .out 2> .err < /dev/null";
        int status = std::system(shell.c_str());
        EXPECT_EQ(status, 0) << command << "\n" << dir.read(".err");
    }
}

}  // namespace
}  // namespace hydran::testing
