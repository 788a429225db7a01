// Reading the LINEPLOT files back: what a solution holds follows from
// GEOMETRY alone, and files that do not belong together are refused with
// the record where they part.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "records/record.h"
#include "view/lineplot_files.h"

namespace {

using hydran::format_records;
using hydran::view::LineplotRun;
using hydran::view::read_geometry;
using hydran::view::read_results;
using hydran::view::DataSetGeometry;

// The files built record by record with the writers' layouts.
struct Files {
    std::string geometry, results;

    void count(int pipes) { geometry += format_records("(16I5)", {pipes}) + "\n"; }
    void pipe(int number, int n1, int n2, float pump = 0, float diameter = 8, float c = 100) {
        geometry += format_records("(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)",
                                   {number, n1, n2, pump, diameter, c}) + "\n";
    }
    void junction(int number, float elevation) {
        geometry += format_records("(I5,F10.3,3I5)", {number, elevation}) + "\n";
    }
    void end() { geometry += format_records("(8F10.2)", {-1.0f}) + "\n"; }
    void header(int unit_index, float sg, int eps) {
        results += format_records("(I5,F10.3,3I5)", {unit_index, sg, eps}) + "\n";
    }
    void value(float v) { results += format_records("(2F10.3,12I5)", {v}) + "\n"; }
    void pair(float v, float h) { results += format_records("(2F10.3,12I5)", {v, h}) + "\n"; }

    // The network of the results file's own example: pipe 1 from a fixed
    // grade node to junction 10, pipe 2 (closed) 10-20, pipe 3 with a pump
    // 20-30, pipe 4 from junction 30 to a fixed grade node; junction
    // records out of order.
    void four_pipes() {
        count(4);
        pipe(1, 0, 10, 0, 12);
        pipe(2, 10, 20);
        pipe(3, 20, 30, -1);
        pipe(4, 30, 0);
        junction(30, 95);
        junction(10, 100);
        junction(20, 90);
        end();
    }
    // One solution of four_pipes; values tell where they came from.
    void four_pipe_block(float base, bool eps, float time = 0) {
        if (eps) value(time);
        pair(base + 1.5f, base + 0.25f);
        pair(0, 0);
        pair(base + 3.5f, base + 0.75f);
        pair(-(base + 4.5f), -(base + 1.25f));
        value(base + 110);  // junction 10
        value(base + 120);  // junction 20
        value(base + 130);  // junction 30
        value(base + 200);  // fixed grade of pipe 1
        value(base + 400);  // fixed grade of pipe 4
        value(base + 33);   // pump of pipe 3
    }
};

bool read_both(const Files& f, LineplotRun& run, std::string& error) {
    std::vector<DataSetGeometry> g;
    if (!read_geometry(f.geometry, "GEOMETRY", g, &error)) return false;
    return read_results(f.results, "RES", std::move(g), run, &error);
}

TEST(LineplotFiles, CountsOfASolutionComeFromGeometry) {
    Files f;
    f.four_pipes();
    f.header(2, 1.0f, 1);
    f.four_pipe_block(0, true, 0);
    f.four_pipe_block(1000, true, 1);
    LineplotRun run;
    std::string error;
    ASSERT_TRUE(read_both(f, run, error)) << error;
    ASSERT_EQ(run.data_sets.size(), 1u);
    const auto& g = run.data_sets[0].geometry;
    EXPECT_EQ(g.junctions, (std::vector<int>{10, 20, 30}));  // ascending, not record order
    EXPECT_EQ(g.fixed_grade_pipes, (std::vector<int>{0, 3}));
    EXPECT_EQ(g.pump_pipes, (std::vector<int>{2}));
    EXPECT_EQ(g.block_records(), 10);  // 4 + 3 + 2 + 1, and the time
    const auto& r = run.data_sets[0].results;
    EXPECT_EQ(r.unit_index, 2);
    EXPECT_EQ(r.eps_flag, 1);
    ASSERT_EQ(r.solutions.size(), 2u);
    const auto& s = r.solutions[1];
    EXPECT_FLOAT_EQ(s.time, 1.0f);
    EXPECT_FLOAT_EQ(s.velocity[0], 1001.5f);
    EXPECT_FLOAT_EQ(s.headloss[3], -1001.25f);
    EXPECT_FLOAT_EQ(s.velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(s.grade[2], 1130.0f);
    EXPECT_FLOAT_EQ(s.fixed_grade[1], 1400.0f);
    EXPECT_FLOAT_EQ(s.pump_head[0], 1033.0f);
    EXPECT_EQ(s.first_record, 13);  // header, then one block of 11
    EXPECT_FALSE(r.ended_early);
}

// Numbers of five digits: a node fills its five columns; a pipe numbered
// past 9,999 has its number in the first six columns (the two blank ones
// before the four of the usual field), the rest of the record in place.
TEST(LineplotFiles, FiveDigitPipeAndNodeNumbersAreReadInFull) {
    Files f;
    f.count(2);
    f.pipe(9999, 0, 10001);
    f.geometry += " 12345  10001 99999         .00     8.00    100.00\n";
    f.junction(10001, 50);
    f.junction(99999, 40);
    f.end();
    std::vector<DataSetGeometry> g;
    std::string error;
    ASSERT_TRUE(read_geometry(f.geometry, "GEOMETRY", g, &error)) << error;
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(g[0].pipes.size(), 2u);
    EXPECT_EQ(g[0].pipes[0].number, 9999);
    EXPECT_EQ(g[0].pipes[0].node2, 10001);
    EXPECT_EQ(g[0].pipes[1].number, 12345);
    EXPECT_EQ(g[0].pipes[1].node1, 10001);
    EXPECT_EQ(g[0].pipes[1].node2, 99999);
    EXPECT_FLOAT_EQ(g[0].pipes[1].roughness, 100.0f);
    EXPECT_EQ(g[0].junctions, (std::vector<int>{10001, 99999}));
}

// A PRV line's first node is written as 0; its upstream junction is known
// from its junction record and still has a grade in every solution.
TEST(LineplotFiles, JunctionOnlyInAJunctionRecordCounts) {
    Files f;
    f.count(2);
    f.pipe(1, 0, 5);
    f.pipe(2, 0, 6);  // the PRV line 7 -> 6
    f.junction(5, 10);
    f.junction(6, 10);
    f.junction(7, 10);
    f.end();
    f.header(1, 1.0f, 0);
    f.pair(1, 1);
    f.pair(1, 1);
    for (float g : {50.f, 40.f, 60.f, 80.f, 45.f}) f.value(g);
    LineplotRun run;
    std::string error;
    ASSERT_TRUE(read_both(f, run, error)) << error;
    EXPECT_EQ(run.data_sets[0].geometry.junctions, (std::vector<int>{5, 6, 7}));
    EXPECT_FLOAT_EQ(run.data_sets[0].results.solutions[0].fixed_grade[1], 45.0f);
}

TEST(LineplotFiles, SeveralDataSetsEachWithItsUnitsAndKind) {
    Files f;
    f.four_pipes();
    f.four_pipes();
    f.count(1);
    f.pipe(1, 0, 1);
    f.junction(1, 0);
    f.end();
    f.header(2, 1.0f, 0);
    f.four_pipe_block(0, false);
    f.four_pipe_block(10, false);  // a second simulation
    f.header(5, 0.85f, 1);         // CMD, SI
    f.four_pipe_block(20, true, 0);
    f.header(3, 1.0f, 0);  // stopped by a data error: a header and no block
    LineplotRun run;
    std::string error;
    ASSERT_TRUE(read_both(f, run, error)) << error;
    ASSERT_EQ(run.data_sets.size(), 3u);
    EXPECT_EQ(run.data_sets[0].results.solutions.size(), 2u);
    EXPECT_FALSE(run.data_sets[0].results.solutions[1].has_time);
    EXPECT_FLOAT_EQ(run.data_sets[0].results.solutions[1].grade[0], 120.0f);
    EXPECT_EQ(run.data_sets[1].results.unit_index, 5);
    EXPECT_FLOAT_EQ(run.data_sets[1].results.specific_gravity, 0.85f);
    EXPECT_EQ(run.data_sets[1].results.solutions.size(), 1u);
    EXPECT_EQ(run.data_sets[2].results.unit_index, 3);
    EXPECT_TRUE(run.data_sets[2].results.solutions.empty());
}

TEST(LineplotFiles, ValueTooWideForItsFieldReadsAsNoValue) {
    Files f;
    f.four_pipes();
    f.header(2, 1.0f, 0);
    f.four_pipe_block(0, false);
    f.results.replace(f.results.find("   110.000"), 10, "**********");
    LineplotRun run;
    std::string error;
    ASSERT_TRUE(read_both(f, run, error)) << error;
    EXPECT_TRUE(std::isnan(run.data_sets[0].results.solutions[0].grade[0]));
}

// A run that ends in the trials leaves the time of the solution without
// its values: shown as written, and said.
TEST(LineplotFiles, LastTimeWithoutItsBlockIsAnEarlyEnd) {
    Files f;
    f.four_pipes();
    f.header(2, 1.0f, 1);
    f.four_pipe_block(0, true, 0);
    f.value(2.5f);
    LineplotRun run;
    std::string error;
    ASSERT_TRUE(read_both(f, run, error)) << error;
    const auto& r = run.data_sets[0].results;
    EXPECT_TRUE(r.ended_early);
    EXPECT_FLOAT_EQ(r.end_time, 2.5f);
    EXPECT_EQ(r.solutions.size(), 1u);
}

// Files that do not fit each other: each case names the record where the
// reader finds out, and what it expected there.
struct MismatchCase {
    const char* name;
    void (*build)(Files&);
    const char* message;  // a part of the message
};
void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

const MismatchCase kMismatches[] = {
    {"GeometryHasAPipeMore",
     [](Files& f) {
         f.count(5);
         f.pipe(1, 0, 10);
         f.pipe(2, 10, 20);
         f.pipe(3, 20, 30, -1);
         f.pipe(4, 30, 0);
         f.pipe(5, 20, 30);
         f.junction(10, 1);
         f.end();
         f.header(2, 1, 0);
         f.four_pipe_block(0, false);
     },
     "RES: record 6: expected the record of pipe 5 in solution 1 of data set 1, found a record of 10 columns"},
    {"GeometryHasAJunctionFewer",
     [](Files& f) {
         f.count(4);
         f.pipe(1, 0, 10);
         f.pipe(2, 10, 20);
         f.pipe(3, 20, 20, -1);
         f.pipe(4, 20, 0);
         f.end();
         f.header(2, 1, 0);
         f.four_pipe_block(0, false);
         f.four_pipe_block(0, false);
     },
     "RES: record 11: expected the record of pipe 1 in solution 2 of data set 1, found a record of 10 columns"},
    {"ResultsHaveADataSetMore",
     [](Files& f) {
         f.four_pipes();
         f.header(2, 1, 0);
         f.four_pipe_block(0, false);
         f.header(2, 1, 0);
     },
     "RES: record 12: a data set header beyond the 1 data sets of GEOMETRY"},
    {"ResultsEndBeforeASecondCompleteDataSet",
     [](Files& f) {
         f.four_pipes();
         f.four_pipes();
         f.header(2, 1, 0);
         f.four_pipe_block(0, false);
     },
     "RES: record 12: the file ends before the header of data set 2"},
    {"TruncatedBlock",
     [](Files& f) {
         f.four_pipes();
         f.header(2, 1, 1);
         f.four_pipe_block(0, true);
         f.value(1);
         f.pair(1, 1);
         f.pair(1, 1);
     },
     "RES: record 16: the file ends in solution 2 of data set 1 where the record of pipe 3 belongs: a truncated block"},
    {"HeaderWhereAPipeBelongs",
     [](Files& f) {
         f.four_pipes();
         f.header(2, 1, 1);
         f.value(1);
         f.header(2, 1, 1);
     },
     "RES: record 3: expected the record of pipe 1 in solution 1 of data set 1, found a data set header"},
    {"NoHeader",
     [](Files& f) {
         f.four_pipes();
         f.four_pipe_block(0, false);
     },
     "RES: record 1: expected the header record of data set 1"},
    {"GeometryPipeRecordCut",
     [](Files& f) {
         f.four_pipes();
         f.geometry.replace(f.geometry.find('\n', 6) - 10, 10, "");
     },
     "GEOMETRY: record 2: expected a pipe record of 50 columns, found a record of 40 columns"},
};

class Mismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(Mismatch, IsRefusedNamingTheRecord) {
    Files f;
    GetParam().build(f);
    LineplotRun run;
    std::string error;
    EXPECT_FALSE(read_both(f, run, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(LineplotFiles, Mismatch, ::testing::ValuesIn(kMismatches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
