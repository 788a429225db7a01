// Report and console lines of the topology phase, and the EQUS file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "records/file_units.h"
#include "tests/support/temp_folder.h"
#include "tests/support/topology_generators.h"
#include "tests/support/network_builder.h"
#include "topology/topology.h"

namespace hydran {
namespace {

namespace fs = std::filesystem;
using testing::build_model;
using testing::PipeSpec;
using testing::row;
using Lines = std::vector<std::string>;

// The leading blank is part of the text: report lines are compared whole, with column one kept, so
// only the console constant below may drop it.
const std::string TERMINATION =
    " TERMINATION DUE EITHER TO THE DETECTION OF AN ERROR OR USER INSTRUCTIONS";
// On the console the first column is carriage control and is not shown.
const std::string TERMINATION_ON_CONSOLE = TERMINATION.substr(1);
const std::string DISCONNECTED =
    " *** SYSTEM IS DISCONNECTED - THE FOLLOWING NODES DO NOT CONNECT NODE #1 ***";

// A file that cannot be opened gives an empty list, not a failure. Blank lines are kept as empty
// strings, which lets tests pin down the exact spacing, and the newline at the very end of the
// file adds no extra entry.
Lines read_lines(const fs::path& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Drops only lines of zero length; a line made of blanks stays and would still show up in a
// comparison.
Lines without_empty(const Lines& lines) {
    Lines out;
    for (const auto& l : lines)
        if (!l.empty()) out.push_back(l);
    return out;
}

// Each test runs in a directory of its own, since EQUS is opened by name
// in the current directory.
class TopologyIo : public ::testing::Test {
protected:
    // The folder comes first because REPORT is opened by its bare name, while report() and equs()
    // read through dir_. The two agree only as long as the current directory is that folder. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        folder_.emplace("hydran-topology");
        ASSERT_TRUE(folder_->made());
        dir_ = folder_->path();
        // An anonymous temporary file stands in for the console, so console() can read back what
        // was printed; closing it in TearDown also removes it.
        console_ = std::tmpfile();
        io.set_console(stdin, console_);
        ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
    }
    // The units are closed before the folder and the console stream they use go away. The reset
    // ends the folder's life here instead of when the fixture is destroyed.
    void TearDown() override {
        io.close_all();
        folder_.reset();
        std::fclose(console_);
    }
    // The file is read through a second stream, which sees only what has left the buffers, hence
    // the flush while the unit stays open.
    Lines report() {
        io.flush_all();
        return read_lines(dir_ / "REPORT");
    }
    // Reads from the start of the temporary file, so the result holds everything printed since
    // SetUp, across all runs of a test. A line longer than the buffer would come back in pieces,
    // and only a piece that ends in a newline has one removed.
    Lines console() {
        io.flush_all();
        std::fflush(console_);
        std::rewind(console_);
        Lines lines;
        char buf[512];
        while (std::fgets(buf, sizeof buf, console_)) {
            std::string l(buf);
            if (!l.empty() && l.back() == '\n') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    }
    Lines equs() {
        io.flush_all();
        return read_lines(dir_ / "EQUS");
    }
    // Replaces any earlier EQUS, and the stream closes on return, so the records are on disk
    // before the reader opens the file. An empty string writes a blank record.
    void write_equs(const Lines& lines) {
        std::ofstream out(dir_ / "EQUS");
        for (const auto& l : lines) out << l << '\n';
    }

    FileUnits io;
    std::optional<hydran::testing::InTempFolder> folder_;
    fs::path dir_;
    std::FILE* console_ = nullptr;
};

// The widths must match the report's own line: a count of -1 fills its four columns as "  -1", and
// the FGN count has only three columns after a blank.
std::string summary(int np, int nj, int loops, int nf) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "    THIS SYSTEM HAS%4d PIPES WITH%4d JUNCTIONS ,%4d LOOPS AND %3d FGNS", np,
                  nj, loops, nf);
    return buf;
}

// Numbers are right-aligned in six columns with no separator: from 100, count 2, step 3 gives "
// 100   103".
std::string six_column_numbers(int from, int count, int step) {
    std::string s;
    char buf[16];
    for (int k = 0; k < count; ++k) {
        std::snprintf(buf, sizeof buf, "%6d", from + k * step);
        s += buf;
    }
    return s;
}

// Two systems: junction 1's own, and a chain of `n` junctions (numbers
// 100, 103, ...) with its own reservoir.
std::vector<PipeSpec> two_systems(int n, bool with_prv) {
    std::vector<PipeSpec> pipes{{0, 1}, {1, 2}};
    // With a PRV the second chain hangs on junction 2 through the valve and has no reservoir. The
    // tests expect it to be listed as unreached all the same, so a PRV does not count as a
    // connection there.
    if (with_prv) pipes.push_back({2, 100, true});
    else pipes.push_back({0, 100});
    // A chain of n junctions needs n - 1 pipes: for n = 3 these are 100-103 and 103-106, and for n
    // = 1 the loop adds none.
    for (int k = 1; k < n; ++k) pipes.push_back({100 + 3 * (k - 1), 100 + 3 * k});
    return pipes;
}

TEST_F(TopologyIo, DisconnectedNodesAreListedTwelveToALine) {
    // The counts sit around the line length: 13 leaves one number for a second line, 12 fills one
    // line exactly, and 25 fills two and starts a third.
    struct Case {
        int unreached;
        bool prv;
    } cases[] = {{13, false}, {12, true}, {25, false}};
    for (const auto& c : cases) {
        auto m = build_model(two_systems(c.unreached, c.prv));
        // Reopening starts the report afresh, so each comparison sees one run only. The console is
        // not reset.
        io.close(UNIT_REPORT);
        ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
        run_topology_phase(*m, io);
        Lines expected{DISCONNECTED};
        // For 25 nodes, first takes 0, 12 and 24, giving lines that start at 100, 136 and 172 with
        // 12, 12 and 1 numbers.
        for (int first = 0; first < c.unreached; first += 12)
            expected.push_back(six_column_numbers(100 + 3 * first, std::min(12, c.unreached - first), 3));
        if (c.prv) {
            expected.push_back("  DISCONNECTIONS MAY BE CAUSED BY PRVS");
            expected.push_back("  - USE CLOSED LINES TO CONNECT SEPARATE PRESSURE ZONES");
        }
        expected.push_back(TERMINATION);
        EXPECT_EQ(without_empty(report()), expected) << c.unreached;
        EXPECT_EQ(m->stop_flag, 1);
        EXPECT_EQ(m->equation_count, m->junction_count) << "no search after a failed check";
    }
    // One termination line for each of the three cases, as the console collects them all; the list
    // of nodes goes to the report alone.
    EXPECT_EQ(without_empty(console()), Lines(3, TERMINATION_ON_CONSOLE));
}

TEST_F(TopologyIo, DisconnectedMessageLinesAsLaidOut) {
    auto m = build_model(two_systems(2, false));
    run_topology_phase(*m, io);
    // Compared with the empty lines kept, so the number and place of the blank lines are fixed
    // too.
    EXPECT_EQ(report(), (Lines{"", DISCONNECTED, "   100   103", "", "", TERMINATION, "", ""}));
    EXPECT_EQ(without_empty(console()), Lines{TERMINATION_ON_CONSOLE});
}

TEST_F(TopologyIo, SummaryLineAfterASearch) {
    // A path between two fixed grade ends: P=J+L+F-1 holds as 4 = 3 + 0 + 2 - 1, with no ordinary
    // loop.
    auto m = build_model({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    run_topology_phase(*m, io);
    EXPECT_EQ(report(), (Lines{"", "", summary(4, 3, 0, 2), "", ""}));
    EXPECT_EQ(m->stop_flag, 0);
}

TEST_F(TopologyIo, EarlierDataErrorStillGetsTheSummaryThenTheTerminationLine) {
    auto m = build_model(testing::grid_network(3, 3, {0}, 5));
    // Set before the phase runs, as an earlier error would leave it. The search must still run and
    // print its counts: 13 = 9 + 4 + 1 - 1.
    m->stop_flag = 1;
    run_topology_phase(*m, io);
    EXPECT_EQ(without_empty(report()), (Lines{summary(13, 9, 4, 1), TERMINATION}));
}

TEST_F(TopologyIo, RowCountMismatchReportsTheRelationship) {
    // The third pipe has a fixed grade node at both ends and touches no junction. With the
    // reported counts the right side is 2 - 1 + 2 - 1 = 2, against 3 pipes.
    auto m = build_model({{0, 1}, {1, 2}, {0, 0}});
    run_topology_phase(*m, io);
    EXPECT_EQ(without_empty(report()),
              (Lines{summary(3, 2, -1, 2),
                     " *** THE RELATIONSHIP P=J+L+F-1 IS NOT SATISFIED - CHECK INPUT DATA ***", TERMINATION}));
    EXPECT_EQ(m->stop_flag, 1);
}

TEST_F(TopologyIo, NetworkWithoutFixedGradeNodeIsNotSearched) {
    auto m = build_model({{1, 2}, {2, 3}, {3, 1}});
    run_topology_phase(*m, io);
    // The summary line is absent because the phase stops before any search.
    EXPECT_EQ(without_empty(report()), (Lines{" *** NO FIXED GRADE NODE - CHECK INPUT DATA ***", TERMINATION}));
    EXPECT_EQ(m->stop_flag, 1);
}

TEST_F(TopologyIo, OpenPathFailureMessagesThenErrorExit) {
    std::vector<PipeSpec> pipes{{0, 1}, {1, 2}};
    // Thirteen closed dead ends on junction 1, numbered 10 to 22, so the list of cut-off junctions
    // runs one past a full line of twelve.
    for (int k = 0; k < 13; ++k) pipes.push_back({1, 10 + k, false, true});
    auto m = build_model(pipes);
    // The structure check must pass here, since closed lines still join nodes for it; only the
    // open path check that follows finds the junctions cut off.
    ASSERT_TRUE(check_structure(*m, io));
    try {
        check_open_paths(*m, io);
        FAIL() << "no exit";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.kind, RunEnd::Error);
    }
    const std::string portion = " ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED *****";
    EXPECT_EQ(report(), (Lines{"", "", "", portion, "",
                               " *** DUE TO CLOSED LINES THERE IS NO OPEN CONNECTION TO A FGN ***", "", "",
                               " FOLLOWING IS A LIST OF JUNCTION NODES DISCONNECTED FROM THE SYSTEM", "",
                               six_column_numbers(10, 12, 1), "    22"}));
    // The termination line is expected on the console only; the exact report above ends with the
    // node list.
    EXPECT_EQ(without_empty(console()), (Lines{portion.substr(1), TERMINATION_ON_CONSOLE}));
}

// ---- EQUS

struct Structure {
    std::vector<std::vector<int>> rows;
    std::vector<std::pair<int, int>> pseudo_loops;
    int incidence_count;
};

// Model rows and pseudo-loops count from 1, so rows[0] holds row 1. Rows run up to the pipe count
// because a complete system has one equation for each pipe.
Structure structure_of(const Model& m) {
    Structure s{{}, {}, m.incidence_count};
    for (int r = 1; r <= m.pipe_count; ++r) s.rows.push_back(row(m, r));
    // There is one pseudo-loop fewer than there are fixed grade nodes, so a network with a single
    // one leaves this list empty.
    for (int k = 1; k <= m.fgn_count - 1; ++k)
        s.pseudo_loops.push_back({m.PseudoLoopTable.root_pipe[k], m.PseudoLoopTable.fgn_pipe[k]});
    return s;
}

// Vectors compare element by element, so the order of rows and of entries within a row matters, as
// do the signs.
bool operator==(const Structure& a, const Structure& b) {
    return a.rows == b.rows && a.pseudo_loops == b.pseudo_loops && a.incidence_count == b.incidence_count;
}

TEST_F(TopologyIo, WrittenFileReadBackGivesTheSameStructureAndSummary) {
    const std::vector<std::vector<PipeSpec>> networks = {
        testing::grid_network(5, 5, {0, 12, 24}, 3),
        testing::prv_zone_network(3, 2, true, 4),
        {{0, 1}},
    };
    for (const auto& pipes : networks) {
        auto written = build_model(pipes);
        written->equation_file_mode = 1;
        io.close(UNIT_REPORT);
        ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
        run_topology_phase(*written, io);
        Lines written_report = without_empty(report());
        // Guards the indexing below: the option notice comes first and the summary second.
        ASSERT_EQ(written_report.size(), 2u);
        EXPECT_EQ(written_report[0], "YOU HAVE SELECTED OPTION *13* TO CREATE (EQUS) FILE ");

        // Read twice: each use of the unit starts at the beginning.
        for (int pass = 0; pass < 2; ++pass) {
            // A new model from the same pipes, so whatever structure it ends up with cannot come
            // from the model that wrote the file.
            auto read = build_model(pipes);
            read->equation_file_mode = 2;
            io.close(UNIT_REPORT);
            ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
            // The file is read before the phase runs. The report then holds the summary but no
            // option notice, hence the comparison with the second line alone.
            read_equation_file(*read, io);
            run_topology_phase(*read, io);
            EXPECT_EQ(without_empty(report()), Lines{written_report[1]});
            EXPECT_TRUE(structure_of(*read) == structure_of(*written));
            EXPECT_EQ(read->stop_flag, 0);
        }
    }
}

TEST_F(TopologyIo, FileLayoutSixteenToARecordEachPartOnItsOwn) {
    // 17 entries: 13 in the junction rows and a loop of four.
    auto m = build_model({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {3, 5}, {5, 6}});
    m->equation_file_mode = 1;
    run_topology_phase(*m, io);
    // The junction rows have 3, 2, 3, 2, 2 and 1 entries, so rows start at 1, 4, 6, 9, 11 and 13
    // and the loop at 14. An entry is negative where the junction is the pipe's second node. The
    // 17th entry spills into a second record, and with one fixed grade node no pseudo-loop record
    // follows.
    EXPECT_EQ(equs(), (Lines{"   17", "   -1    2   -5   -2    3   -3    4    6   -4    5   -6    7   -7    2    3    4",
                             "    5", "    1    4    6    9   11   13   14"}));

    auto two = build_model({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    two->equation_file_mode = 1;
    run_topology_phase(*two, io);
    // Six junction entries and a pseudo-loop of four make 10. The last record names the
    // pseudo-loop's root pipe 1 and end pipe 4. Nothing of the longer first file remains.
    EXPECT_EQ(equs(), (Lines{"   10", "   -1    2   -2    3   -3    4    1    2    3    4", "    1    3    5    7",
                             "    1    4"}));
}

TEST_F(TopologyIo, NoFileWithoutACompleteSearch) {
    auto disconnected = build_model(two_systems(3, false));
    disconnected->equation_file_mode = 1;
    run_topology_phase(*disconnected, io);
    auto inconsistent = build_model({{0, 1}, {1, 2}, {0, 0}});
    inconsistent->equation_file_mode = 1;
    run_topology_phase(*inconsistent, io);
    EXPECT_FALSE(fs::exists(dir_ / "EQUS"));
    // The report was not reopened, so this covers both runs: even the notice about creating the
    // file must be absent.
    for (const auto& line : report()) EXPECT_EQ(line.find("EQUS"), std::string::npos) << line;
}

TEST_F(TopologyIo, MissingFileIsReportedAndEndsTheRun) {
    auto m = build_model({{0, 1}, {1, 2}});
    try {
        read_equation_file(*m, io);
        FAIL() << "no exit";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.kind, RunEnd::Error);
    }
    EXPECT_EQ(without_empty(report()), Lines{" *** THE FILE (EQUS) CANNOT BE OPENED FOR READING ***"});
}

// A fitting file would hold the count 3, the entries -1 2 -2 and the row starts 1 3. Each case
// departs from that.
TEST_F(TopologyIo, FileThatDoesNotFitIsReportedAndEndsTheRun) {
    // The network: pipes (0,1), (1,2); rows -1 2 | -2.
    const std::vector<Lines> files = {
        {"    0", "", "    1    3"},                          // no entries
        {"   -5", "", ""},                                    // a negative count
        {"    3", "   -1    2   -9", "    1    3"},          // pipe 9 not in the data set
        {"    3", "   -1    2   -2", "    1    1"},          // row starts not increasing
        {"    3", "   -1    2   -2", "    1    4"},          // row start past the list
        {"    3", "    2   -1   -2", "    1    3"},          // row not in pipe order
        {"    3", "   -1    0   -2", "    1    3"},          // entry 0
    };
    for (const auto& file : files) {
        write_equs(file);
        // A new model each time, so values taken from one refused file cannot carry over into the
        // next case.
        auto m = build_model({{0, 1}, {1, 2}});
        io.close(UNIT_REPORT);
        ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
        try {
            read_equation_file(*m, io);
            // Records the failure and goes on to the next file, where FAIL would leave the whole
            // test.
            ADD_FAILURE() << "no exit for " << file[0] << " / " << file[1];
        } catch (const RunEnd& e) {
            EXPECT_EQ(e.kind, RunEnd::Error);
        }
        Lines r = without_empty(report());
        // Calling back() on an empty list is undefined, so the test must stop here if nothing was
        // reported.
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back(), " *** THE FILE (EQUS) HOLDS VALUES THAT DO NOT FIT THIS DATA SET ***");
    }
}

// A file whose values fit the tables but that was written for another
// network (or for this one before its pipes changed) would give wrong
// grades without a word: its junction rows must be the ones the pipe data
// give, and every further row a closed path of the pipes, a pseudo-loop
// running from its root pipe's fixed grade node to its end pipe's.
TEST_F(TopologyIo, FileOfAnotherNetworkIsReportedAndEndsTheRun) {
    // The network of the layout test: six junctions, so its loop is row 7, the path 2 3 4 5 from
    // junction 1 back to itself.
    const std::vector<PipeSpec> loop = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {3, 5}, {5, 6}};
    // Three junctions, so the pseudo-loop 1 2 3 4 is row 4.
    const std::vector<PipeSpec> two_fgns = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const std::string rows_differ =
        " *** THE FILE (EQUS) WAS WRITTEN FOR ANOTHER NETWORK - ITS JUNCTION ROWS DIFFER FROM THE PIPE DATA ***";
    auto not_closed = [](int row) {
        char text[128];
        std::snprintf(text, sizeof text,
                      " *** THE FILE (EQUS) WAS WRITTEN FOR ANOTHER NETWORK - ITS ROW%5d IS NO CLOSED PATH OF THE PIPES ***",
                      row);
        return std::string(text);
    };
    // In the first case pipe 5 ends at junction 2, so the -5 in junction 1's row no longer
    // matches. The others keep the junction rows right and break the path: 2 3 4 stops at junction
    // 4, and 1 2 3 stops at junction 3 although pipe 4 is named as the end.
    struct Case {
        const char* what;
        std::vector<PipeSpec> pipes;
        Lines file;
        std::string line;
    } cases[] = {
        {"loop closed at junction 2 instead of 1",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}, {3, 5}, {5, 6}},
         {"   17", "   -1    2   -5   -2    3   -3    4    6   -4    5   -6    7   -7    2    3    4",
          "    5", "    1    4    6    9   11   13   14"},
         rows_differ},
        {"loop row with a pipe turned round", loop,
         {"   17", "   -1    2   -5   -2    3   -3    4    6   -4    5   -6    7   -7    2    3    4",
          "   -5", "    1    4    6    9   11   13   14"},
         not_closed(7)},
        {"loop row with a pipe missing", loop,
         {"   16", "   -1    2   -5   -2    3   -3    4    6   -4    5   -6    7   -7    2    3    4",
          "    1    4    6    9   11   13   14"},
         not_closed(7)},
        {"pseudo-loop with its ends swapped", two_fgns,
         {"   10", "   -1    2   -2    3   -3    4    1    2    3    4", "    1    3    5    7", "    4    1"},
         not_closed(4)},
        {"pseudo-loop missing its end pipe", two_fgns,
         {"    9", "   -1    2   -2    3   -3    4    1    2    3", "    1    3    5    7", "    1    4"},
         not_closed(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_equs(c.file);
        auto m = build_model(c.pipes);
        io.close(UNIT_REPORT);
        ASSERT_TRUE(io.open_output(UNIT_REPORT, "REPORT"));
        try {
            read_equation_file(*m, io);
            ADD_FAILURE() << "no exit";
        } catch (const RunEnd& e) {
            EXPECT_EQ(e.kind, RunEnd::Error);
        }
        // The message must be the only line; the reader leaves by the exception without a
        // termination line in the report.
        EXPECT_EQ(without_empty(report()), Lines{c.line});
    }
}

TEST_F(TopologyIo, PseudoLoopPipeOutsideTheDataSetDoesNotFit) {
    // Everything fits except the last record, which names pipe 44 in a network of four pipes.
    write_equs({"   10", "   -1    2   -2    3   -3    4    1    2    3    4", "    1    3    5    7",
                "    1   44"});
    auto m = build_model({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    EXPECT_THROW(read_equation_file(*m, io), RunEnd);
}

TEST_F(TopologyIo, FileEndingEarlyEndsTheRun) {
    // Only the count and the entries are there; the records of row starts and pseudo-loop pipes
    // are absent.
    write_equs({"   10", "   -1    2   -2    3   -3    4    1    2    3    4"});
    auto m = build_model({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    EXPECT_THROW(read_equation_file(*m, io), RunEnd);
}

}  // namespace
}  // namespace hydran
