// hydran-sweep: its rows are the library's, its slips are refused before
// anything is written, its statuses are those of hydran.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sweep/command_line.h"
#include "sweep/csv_rows.h"
#include "sweep/sweep.h"
#include "tests/support/read_text.h"

namespace hydran::sweep {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out, err;
};

// Calls the command line in this process, with temporary files standing for standard output and
// error. The program name is put in front because argv[0] is not an argument, so run({}) means a
// call with no arguments at all.
Outcome run(std::vector<std::string> args) {
    args.insert(args.begin(), "hydran-sweep");
    std::vector<const char*> argv;
    // The pointers refer into args, which must not change from here until the call returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    // The rewind is needed between writing and reading the same stream. The character stays an int
    // until it has been compared with EOF, so a 0xFF byte does not end the text. Closing the
    // stream also deletes the temporary file.
    auto text = [](std::FILE* f) {
        std::string s;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    };
    return {status, text(out), text(err)};
}

class SweepProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests running side by side out of each other's
        // folders. The copy below would throw if its target already existed.
        dir_ = fs::temp_directory_path() / ("hydran_sweep_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        fs::copy_file(std::string(HYDRAN_EXAMPLES) + "/town.dat", dir_ / "town.dat");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Only forms the name; the file need not exist, which the tests of missing files and folders
    // use.
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(SweepProgram, WritesTheRowsOfTheLibrarysSweep) {
    const std::string net = path("town.dat");
    // The program runs with two workers while the library call below keeps its default options, so
    // the texts must agree whatever the number of threads.
    Outcome fire = run({"fire-flow", net, "--flow", "500", "--out", path("ff.csv"), "--workers", "2"});
    EXPECT_EQ(fire.status, 0) << fire.err;
    EXPECT_EQ(testing::read_text(path("ff.csv")),
              csv_text(fire_flow(Network::from_card_file(net), 500, {}), SweepKind::FireFlow));
    // Without --out the rows go to standard output.
    Outcome crit = run({"criticality", net});
    const std::string expected = csv_text(criticality(Network::from_card_file(net), {}), SweepKind::Criticality);
    EXPECT_EQ(crit.out, expected);
    // The status is derived from the expected rows: a comma followed by a quote, where a quoted
    // field starts, calls for 1, and its absence for 0.
    EXPECT_EQ(crit.status, expected.find(",\"") == std::string::npos ? 0 : 1) << crit.err;
}

TEST_F(SweepProgram, WrongArgumentsExitWithTwoAndWriteNothing) {
    const std::string net = path("town.dat");
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"fire-flow", net},                         // no --flow
        {"fire-flow", net, "--flow", "many"},       // not a number
        {"flood", net},                             // no such sweep
        {"criticality", net, "--flow", "10"},       // --flow of another sweep
        {"criticality", net, "--workers", "0"},
        {"criticality", net, "--bogus"},
        {"criticality", net, "--out", net},         // the output is the network
    };
    // The last case names the network as its own output, so the file is compared before and after
    // to show that it was not overwritten.
    const std::string before = testing::read_text(net);
    for (const auto& args : wrong) {
        Outcome o = run(args);
        // The first case has no arguments, so args[0] may be used only after the check for empty.
        EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]) << " " << o.err;
        EXPECT_NE(o.err.find("hydran-sweep: "), std::string::npos);
        EXPECT_TRUE(o.out.empty());
    }
    EXPECT_EQ(testing::read_text(net), before);
}

// Status 1 is for well-formed arguments whose files fail, as against 2 for wrong arguments. The
// message must repeat the path as it was given.
TEST_F(SweepProgram, FilesThatCannotBeReadOrWrittenExitWithOneNamingTheFile) {
    Outcome missing = run({"criticality", path("nosuch.dat")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nosuch.dat"), std::string::npos) << missing.err;
    // The folder nodir is never created, so opening the output fails with the system's own
    // message, checked below.
    Outcome nodir = run({"criticality", path("town.dat"), "--out", path("nodir/crit.csv")});
    EXPECT_EQ(nodir.status, 1);
    EXPECT_NE(nodir.err.find("nodir/crit.csv"), std::string::npos) << nodir.err;
    EXPECT_NE(nodir.err.find("No such file or directory"), std::string::npos) << nodir.err;
}

TEST_F(SweepProgram, FireFlowOverAWindowInHours) {
    // The fixture brings only town.dat, so this test copies the data set it needs itself.
    fs::copy_file(std::string(HYDRAN_EXAMPLES) + "/town_eps.dat", dir_ / "town_eps.dat");
    const std::string net = path("town_eps.dat");
    Outcome fire = run({"fire-flow", net, "--flow", "500", "--window", "4.5,8", "--junctions", "22,32"});
    EXPECT_EQ(fire.status, 0) << fire.err;
    // The command line takes hours and the library seconds: 4.5,8 becomes 16200 to 28800. The
    // final true asks for the form with times.
    EXPECT_EQ(fire.out, csv_text(fire_flow(Network::from_card_file(net), 500, {"22", "32"},
                                           Window{4.5 * 3600, 8 * 3600}),
                                 SweepKind::FireFlow, true));
    // The heading is spelled out because the comparison above uses csv_text on both sides;
    // lowest_time is the column a window adds.
    EXPECT_EQ(fire.out.substr(0, fire.out.find('\n')),
              "junction,residual_pressure,lowest_pressure,lowest_node,lowest_time,below,cut_off,demand_not_served,error");
    // In turn: an end before the start, a negative start, a single number, something not a number,
    // and a window given to the other sweep.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"fire-flow", net, "--flow", "500", "--window", "8,4"},
                                               {"fire-flow", net, "--flow", "500", "--window", "-1,4"},
                                               {"fire-flow", net, "--flow", "500", "--window", "4"},
                                               {"fire-flow", net, "--flow", "500", "--window", "4,x"},
                                               {"criticality", net, "--window", "4,8"}}) {
        Outcome o = run(wrong);
        EXPECT_EQ(o.status, 2) << wrong[4] << " " << o.err;
        EXPECT_NE(o.err.find("--window"), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
    // The same kind of window is well formed here, but the data set does not suit it, so the
    // status is 1 rather than 2.
    Outcome steady = run({"fire-flow", path("town.dat"), "--flow", "500", "--window", "4,8"});
    EXPECT_EQ(steady.status, 1);
    EXPECT_NE(steady.err.find("needs an extended period simulation"), std::string::npos) << steady.err;
}

TEST_F(SweepProgram, HelpAndVersion) {
    for (const char* flag : {"-h", "--help"}) {
        Outcome o = run({flag});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, sweep_usage_text());
    }
    Outcome v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the version number open.
    EXPECT_EQ(v.out.rfind("hydran-sweep ", 0), 0u) << v.out;
}

}  // namespace
}  // namespace hydran::sweep
