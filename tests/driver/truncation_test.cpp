// Every example data file cut short after each of its records in turn:
// the run must end cleanly, with the file layer's message naming unit 5
// and the record, the report of the full run intact up to that point, and
// the completion line on the console.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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

const std::string COMPLETED = "***** HYDRAN COMPLETED *****";

std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The examples, and the fuzz seeds that add the short pipe layout, change
// sets of every kind, the equation-structure file, PRVs and tank flows.
std::vector<fs::path> example_files() {
    std::vector<fs::path> files;
    for (const char* folder : {"examples", "tests/fuzz/seeds"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(HYDRAN_SOURCE_DIR) / folder, ec))
            if (e.path().extension() == ".dat") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The records after which the file is cut: every one in a small file; in
// a big one the first forty (every record kind of the opening) and then
// every tenth, so that the whole test stays quick.
std::vector<int> cut_points(int record_count) {
    std::vector<int> cuts;
    for (int r = 0; r < record_count; ++r)
        if (record_count <= 60 || r < 40 || r % 10 == 0 || r == record_count - 1) cuts.push_back(r);
    return cuts;
}

std::string first_records(const std::vector<std::string>& records, int count) {
    std::string s;
    for (int r = 0; r < count; ++r) s += records[r] + "\n";
    return s;
}

TEST(TruncatedInput, EveryExampleCutAfterEveryRecordEndsCleanly) {
    const auto files = example_files();
    ASSERT_FALSE(files.empty()) << "no example data files";
    for (const fs::path& file : files) {
        const auto records = read_lines(file);
        ScratchFolder dir;
        dir.write("in.dat", first_records(records, int(records.size())));
        const ProgramRun full = dir.run("", {"in.dat", "rep.txt"});
        const std::string full_report = dir.read("rep.txt");
        ASSERT_NE(full.status, -1) << file;
        for (int cut : cut_points(int(records.size()))) {
            SCOPED_TRACE(file.filename().string() + " cut after record " + std::to_string(cut));
            dir.write("in.dat", first_records(records, cut));
            if (cut == 0) {
                // An empty file holds no data set: the report already there
                // is left as it was.
                const std::string before = dir.read("rep.txt");
                const ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "hydran: in.dat holds no data set\n");
                EXPECT_EQ(dir.read("rep.txt"), before);
                continue;
            }
            const ProgramRun r = dir.run("", {"in.dat", "rep.txt"});
            const std::string report = dir.read("rep.txt");
            ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.err;
            EXPECT_NE(r.err.find(COMPLETED), std::string::npos) << r.err;
            const std::string message =
                " *** END OF FILE ON UNIT 5 (in.dat) AFTER RECORD " + std::to_string(cut);
            // Every example needs all of its records (it ends with the
            // simulation record of the end of the run), so every cut is
            // met by the end of the file.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(message + "\n"), std::string::npos) << r.err;
            // The report ends with the message after an intact prefix of
            // the full run's report.
            const std::size_t at = report.rfind(message + "\n");
            ASSERT_NE(at, std::string::npos) << report;
            EXPECT_EQ(at + message.size() + 1, report.size());
            EXPECT_EQ(full_report.compare(0, at, report, 0, at), 0);
        }
    }
}

// A report or results file that cannot be written ends the run with a
// console message naming the unit and file and a failed status, also when
// the loss shows only at the close; the other files are complete.
TEST(FileFaults, AFileThatCannotBeWrittenFailsTheRunWithAMessage) {
    const auto records = read_lines(fs::path(HYDRAN_SOURCE_DIR) / "examples" / "town.dat");
    ASSERT_FALSE(records.empty());
    const struct {
        std::vector<std::string> args;
        const char* message;
        const char* intact;  // a file that must still hold the results
    } cases[] = {
        {{"in.dat", "/dev/full"}, " *** CANNOT WRITE UNIT 6 (/dev/full): ", nullptr},
        {{"--lineplot", "/dev/full", "in.dat", "rep.txt"},
         " *** CANNOT WRITE UNIT 8 (/dev/full): ", "rep.txt"},
        {{"--lineplot", "res.txt", "in.dat", "/dev/full"},
         " *** CANNOT WRITE UNIT 6 (/dev/full): ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScratchFolder dir;
        dir.write("in.dat", first_records(records, int(records.size())));
        const ProgramRun r = dir.run("", c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(COMPLETED), std::string::npos) << r.err;
        if (c.intact) {
            EXPECT_NE(dir.read(c.intact).find(" THE RESULTS ARE OBTAINED AFTER"),
                      std::string::npos);
        }
    }
}

// The console itself on a full disk: the run ends by itself (no abort),
// and the report says why it ended.
TEST(FileFaults, AConsoleThatCannotBeWrittenEndsTheRunCleanly) {
    const auto records = read_lines(fs::path(HYDRAN_SOURCE_DIR) / "examples" / "town.dat");
    const struct {
        const char* redirection;
        const char* report;
    } cases[] = {
        {" in.dat rep.txt < /dev/null 2> /dev/full", "rep.txt"},  // command line: stderr
        {" < answers > /dev/full 2> /dev/null", nullptr},         // dialogue: stdout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        ScratchFolder dir;
        dir.write("in.dat", first_records(records, int(records.size())));
        dir.write("answers", "\nin.dat\nrep.txt\nN\n");
        const std::string cmd = "cd '" + dir.path() + "' && HYDRAN_NO_SPOOLER=1 '" +
                                std::string(HYDRAN_EXE) + "'" + c.redirection;
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        if (c.report) {
            EXPECT_NE(dir.read(c.report).find(" *** CANNOT WRITE UNIT 0 (console): "),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace hydran::testing
