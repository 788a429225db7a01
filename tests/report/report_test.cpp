// Report tables, summaries, pressure switches and the results data file
// of small solved networks built by hand. Expected lines are written from
// the record layouts, column by column.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "network/model.h"
#include "records/file_units.h"
#include "report/report.h"

namespace hydran {
namespace {

using Lines = std::vector<std::string>;

const char* const PIPE_HEADER =
    "  PIPE NO. NODE NOS.   FLOWRATE  HEAD LOSS PUMP HEAD MINOR LOSS VELOCITY HL/1000";
const char* const JUNCTION_HEADER =
    "  JUNCTION NUMBER     DEMAND    GRADE LINE   ELEVATION   PRESSURE ";

Lines read_lines(const std::string& path) {
    std::ifstream in(path);
    Lines lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class ReportTest : public ::testing::Test {
protected:
    std::unique_ptr<Model> model = std::make_unique<Model>();
    Model& m = *model;
    FileUnits io;
    int file_serial = 0;

    void SetUp() override {
        m.size_for_network(1000, 1000, 1999);
        m.headloss_exponent = 2.0f;
        m.flow_factor = 1.0f;
        m.specific_gravity = 1.0f;
        m.power_factor = 8.814f;
        m.unit_code = 0;
        open_report();
    }

    std::string temp_path(const char* what) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(t->test_suite_name()) + "_" + t->name();
        for (char& c : name)
            if (c == '/') c = '_';
        return ::testing::TempDir() + "hydran_" + name + "_" + what + std::to_string(file_serial++);
    }

    std::string report_path, results_path;
    void open_report() {
        report_path = temp_path("report");
        ASSERT_TRUE(io.open_output(UNIT_REPORT, report_path));
    }
    void open_results() {
        m.lineplot = true;
        results_path = temp_path("results");
        ASSERT_TRUE(io.open_output(UNIT_RESULTS, results_path));
    }
    // Closes the report and returns its lines; a new report is opened for
    // what follows.
    Lines report() {
        io.close(UNIT_REPORT);
        Lines l = read_lines(report_path);
        open_report();
        return l;
    }
    Lines results() {
        io.close(UNIT_RESULTS);
        return read_lines(results_path);
    }

    // Junctions must be added in increasing number (internal order).
    int add_junction(int number, float elevation, float demand = 0.0f) {
        int j = ++m.junction_count;
        m.JunctionTable.number[j] = int16_t(number);
        m.JunctionTable.elevation[j] = elevation;
        m.JunctionTable.demand[j] = demand;
        m.NodeNumberMap[number] = int16_t(j);
        return j;
    }
    // Node numbers 0 are fixed grade ends; the fixed grade node gets its
    // FgnTable entry as the pipe input would give it.
    int add_pipe(int number, int node1, int node2, float length, float diameter, float k, float flow,
                 float fixed_grade = 0.0f) {
        int i = ++m.pipe_count;
        PipeTableT& pt = m.PipeTable;
        pt.number[i] = int16_t(number);
        pt.node1[i] = node1 ? m.NodeNumberMap[node1] : int16_t(0);
        pt.node2[i] = node2 ? m.NodeNumberMap[node2] : int16_t(0);
        pt.length[i] = length;
        pt.diameter[i] = diameter;
        pt.resistance[i] = k;
        pt.flow[i] = flow;
        pt.fixed_grade[i] = fixed_grade;
        m.PipeNumberMap[number] = int16_t(i);
        if (node1 == 0 || node2 == 0) {
            int f = ++m.fgn_count;
            m.FgnTable.junction[f] = node1 ? node1 : node2;
            m.FgnTable.pipe[f] = i;
        }
        return i;
    }
    void close_pipe(int i, int type_code = 2) {
        m.PipeTable.closed[i] = 1;
        m.PipeTable.type_code[i] = type_code;
    }
    int add_power_pump(int i, float power) {
        int k = ++m.pump_count;
        m.PumpTable.power[k] = power;
        m.PumpTable.exponent[k] = 0.0f;
        m.PipeTable.pump_index[i] = int16_t(k);
        return k;
    }
    // Incidence rows of the junctions: +i at node1, -i at node2, in pipe order.
    void build_incidence() {
        int e = 1;
        for (int j = 1; j <= m.junction_count; ++j) {
            m.JunctionTable.first_link[j] = int16_t(e);
            for (int i = 1; i <= m.pipe_count; ++i) {
                if (m.PipeTable.node1[i] == j) m.IncidenceList[e++] = int16_t(i);
                if (m.PipeTable.node2[i] == j) m.IncidenceList[e++] = int16_t(-i);
            }
        }
        m.JunctionTable.first_link[m.junction_count + 1] = int16_t(e);
        m.incidence_count = e - 1;
    }

    // A reservoir feeding junction 10, a line to 20, a closed line to 30
    // (reached only through it), and a power pump from a second fixed grade
    // node into 20 whose grade agrees with the path through 10.
    void build_base_network() {
        add_junction(10, 50.0f, -0.3f);
        add_junction(20, 40.0f, -0.2f);
        add_junction(30, 0.0f, 0.0f);
        int p1 = add_pipe(1, 0, 10, 1000.0f, 1.0f, 5.0f, 1.0f, 100.0f);
        m.PipeTable.minor_coef[p1] = 0.5f;
        add_pipe(2, 10, 20, 500.0f, 0.5f, 8.0f, 0.5f);
        int p3 = add_pipe(3, 20, 30, 200.0f, 0.5f, 2.0f, -1.0f);  // equivalent flow
        close_pipe(p3);
        int p4 = add_pipe(4, 0, 20, 100.0f, 1.0f, 4.0f, 0.5f, 75.872f);
        add_power_pump(p4, 1.0f);
        build_incidence();
    }
};

// ---------------------------------------------------------------- pipes

TEST_F(ReportTest, PipeTableWithPeriodHeaderTitleClosedLineAndPump) {
    build_base_network();
    m.eps_flag = 1;
    m.simulation_number = 3;
    m.eps_time = 1.5f;
    m.title_flag = 1;
    std::memset(m.title_text, ' ', sizeof m.title_text);
    std::memcpy(m.title_text, "BASE NETWORK", 12);
    report_pipe_results(m, io);
    std::string title1 = " BASE NETWORK" + std::string(68, ' ');
    std::string blank_title(81, ' ');
    Lines expected = {
        "",
        " PERIOD NO. =  2 -- TIME FROM INITIATION OF EPS =   1.5000 HOURS",
        title1,
        blank_title,
        blank_title,
        "",
        "",
        PIPE_HEADER,
        "     1      0    10        1.00     5.00       .00       .50      1.27   5.0000",
        "     2     10    20         .50     2.00       .00       .00      2.55   4.0000",
        " LINE    3 IS CLOSED",
        "     4      0    20         .50     1.00     17.63       .00       .64  10.0000",
    };
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(m.title_flag, 0);

    // Head drops: loss - pump head + minor loss; a closed line keeps the
    // head loss of its equivalent flow and then has its flow cleared.
    EXPECT_FLOAT_EQ(m.PipeTable.head_drop[1], 5.5f);
    EXPECT_FLOAT_EQ(m.PipeTable.head_drop[2], 2.0f);
    EXPECT_FLOAT_EQ(m.PipeTable.head_drop[3], -2.0f);
    EXPECT_NEAR(m.PipeTable.head_drop[4], 1.0f - 17.628f, 1e-4f);
    EXPECT_EQ(m.PipeTable.flow[3], 0.0f);
    ASSERT_EQ(m.fixed_grade_result_count, 2);
    EXPECT_EQ(m.FixedGradeResultList[1], 100.0f);
    EXPECT_EQ(m.FixedGradeResultList[2], 75.872f);
    ASSERT_EQ(m.pump_head_result_count, 1);
    EXPECT_NEAR(m.PumpHeadResultList[1], 17.628f, 1e-4f);

    // A second call in the same period prints the header again but not the
    // title, and rebuilds the lists instead of appending to them.
    m.eps_time = 1.75f;
    report_pipe_results(m, io);
    Lines again = report();
    ASSERT_GE(again.size(), 3u);
    EXPECT_EQ(again[1], " PERIOD NO. =  2 -- TIME FROM INITIATION OF EPS =   1.7500 HOURS");
    EXPECT_EQ(again[4], PIPE_HEADER);
    EXPECT_EQ(m.fixed_grade_result_count, 2);
    EXPECT_EQ(m.pump_head_result_count, 1);
}

TEST_F(ReportTest, ClosedPipeGetsItsNoteAndNoRowEvenWhenSelected) {
    struct Case {
        int type_code;
        const char* note;
    } cases[] = {
        {2, " LINE    7 IS CLOSED"},
        {1, "    THE CHECK VALVE IN LINE NUMBER   7 IS CLOSED"},
    };
    add_junction(10, 10.0f);
    int p = add_pipe(7, 0, 10, 100.0f, 1.0f, 1.0f, 2.0f, 50.0f);
    build_incidence();
    m.output_selection = 1;
    m.selected_pipe_count = 1;
    m.SelectedPipeList[1] = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        m.PipeTable.flow[p] = 2.0f;
        close_pipe(p, c.type_code);
        report_pipe_results(m, io);
        EXPECT_EQ(report(), (Lines{"", "", PIPE_HEADER, c.note}));
        EXPECT_EQ(m.PipeTable.flow[p], 0.0f);
        EXPECT_FLOAT_EQ(m.PipeTable.head_drop[p], 4.0f);  // loss of the equivalent flow
    }
}

TEST_F(ReportTest, EmptySelectionListsOnlyOpenPumpPipes) {
    add_junction(10, 10.0f);
    add_junction(20, 10.0f);
    add_pipe(1, 0, 10, 100.0f, 1.0f, 1.0f, 1.0f, 50.0f);
    int p2 = add_pipe(2, 10, 20, 100.0f, 1.0f, 1.0f, 0.0f);  // power pump at zero flow
    add_power_pump(p2, 5.0f);
    int p3 = add_pipe(3, 20, 0, 100.0f, 1.0f, 1.0f, 0.5f, 40.0f);
    add_power_pump(p3, 5.0f);
    close_pipe(p3);
    build_incidence();
    m.output_selection = 1;
    m.selected_pipe_count = 0;
    report_pipe_results(m, io);
    Lines expected = {
        "", "", PIPE_HEADER,
        "     2     10    20         .00      .00       .00       .00       .00    .0000",
        " LINE    3 IS CLOSED",
    };
    EXPECT_EQ(report(), expected);
    // Both pump pipes contribute a head, zero for the closed one.
    ASSERT_EQ(m.pump_head_result_count, 2);
    EXPECT_EQ(m.PumpHeadResultList[1], 0.0f);
    EXPECT_EQ(m.PumpHeadResultList[2], 0.0f);
}

TEST_F(ReportTest, CurvePumpOutsideItsDataRange) {
    // H = 100 - 10 Q^2 from Q1 = 0.5 to Q3 = 2; the tangent is made to
    // differ from the curve at Q3 (70 against 60) so the branch shows.
    struct Case {
        float flow;
        bool note;
        const char* row;
    } cases[] = {
        {0.5f, true, "  1234      0    10         .50      .00     97.50       .00       .64    .0000"},
        {1.0f, false, "  1234      0    10        1.00      .00     90.00       .00      1.27    .0000"},
        {2.0f, true, "  1234      0    10        2.00      .00     70.00       .00      2.55    .0000"},
    };
    add_junction(10, 10.0f);
    int p = add_pipe(1234, 0, 10, 100.0f, 1.0f, 0.0f, 0.0f, 50.0f);
    build_incidence();
    m.pump_count = 1;
    m.PipeTable.pump_index[p] = 1;
    m.PipeTable.type_code[p] = 1;
    m.PumpTable.power[1] = 0.5f;
    m.PumpTable.exponent[1] = 2.0f;
    m.PumpTable.coef[1] = 10.0f;
    m.PumpTable.shutoff_head[1] = 100.0f;
    m.PumpTable.max_flow[1] = 2.0f;
    m.PumpTable.slope[1] = -40.0f;
    m.PumpTable.intercept[1] = 150.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        m.PipeTable.flow[p] = c.flow;
        report_pipe_results(m, io);
        Lines expected = {"", "", PIPE_HEADER};
        // A four-digit line number is printed in full, the note's three
        // columns widened to four.
        if (c.note) expected.push_back("  THE PUMP IN LINE 1234 IS OPERATING OUT OF RANGE ");
        expected.push_back(c.row);
        EXPECT_EQ(report(), expected);
    }
}

// Numbers wider than their fields are printed in full: only the field that
// does not hold its number grows, and the rest of the line moves right by
// as much; numbers that fit keep their columns.
TEST_F(ReportTest, NumbersWiderThanTheirFieldsArePrintedInFull) {
    m.note_number(12345);
    add_junction(10, 10.0f);
    add_junction(12000, 10.0f);
    int wide = add_pipe(12345, 0, 10, 100.0f, 1.0f, 1.0f, 1.0f, 50.0f);
    add_pipe(7, 10, 12000, 100.0f, 1.0f, 1.0f, 0.5f);
    build_incidence();
    m.eps_flag = 1;
    m.simulation_number = 151;
    m.eps_time = 150.0f;
    m.title_flag = 0;
    report_pipe_results(m, io);
    const Lines got = report();
    ASSERT_GE(got.size(), 7u);
    const struct {
        std::size_t line;
        const char* text;
    } cases[] = {
        {1, " PERIOD NO. =150 -- TIME FROM INITIATION OF EPS = 150.0000 HOURS"},
        // I4 pipe number widened to five columns.
        {5, "  12345      0    10        1.00     1.00       .00       .00      1.27  10.0000"},
        // A node number of five digits fills its I5 field: no widening.
        {6, "     7     10 12000         .50      .25       .00       .00       .64   2.5000"},
    };
    for (const auto& c : cases) EXPECT_EQ(got[c.line], c.text) << c.line;
    (void)wide;
}

TEST_F(ReportTest, ZeroLengthAndZeroDiameterShowAsterisksNotInfinities) {
    open_results();
    add_junction(10, 10.0f);
    add_pipe(1, 0, 10, 0.0f, 0.0f, 5.0f, 1.0f, 50.0f);
    build_incidence();
    report_pipe_results(m, io);
    Lines got = report();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3], "     1      0    10        1.00     5.00       .00       .00"
                      "**********" "*********");
    EXPECT_EQ(results(), (Lines{"********************"}));
}

// ------------------------------------------------------------ junctions

TEST_F(ReportTest, JunctionTableWithGradeThroughClosedLineAndZeroElevation) {
    build_base_network();
    report_pipe_results(m, io);
    report();
    report_junction_results(m, io);
    Lines expected = {
        "", "", JUNCTION_HEADER,
        "     " "   10" "      " "         .30" "       94.50" "       50.00" "       19.28",
        "     " "   20" "      " "         .20" "       92.50" "       40.00" "       22.75",
        "     " "   30" "      " "         .00" "       94.50",
    };
    EXPECT_EQ(report(), expected);
    // Head balance: the grade at 20 from reservoir 1 through line 2 equals
    // the one from the pump line 4; 30 sits across the closed line at the
    // head difference of its equivalent flow.
    EXPECT_FLOAT_EQ(m.JunctionTable.grade[1], 94.5f);
    EXPECT_NEAR(m.JunctionTable.grade[2], 94.5f - 2.0f, 1e-4f);
    EXPECT_NEAR(m.JunctionTable.grade[3], 92.5f + 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m.net_system_demand, 0.5f);
    EXPECT_EQ(m.JunctionTable.pressure[3], 0.0f);
}

TEST_F(ReportTest, SelectedJunctionsOnlyButDemandOfAll) {
    build_base_network();
    m.output_selection = 1;
    m.selected_junction_count = 1;
    m.SelectedJunctionList[1] = 20;
    report_pipe_results(m, io);
    report();
    report_junction_results(m, io);
    Lines expected = {"", "", JUNCTION_HEADER,
                      "     " "   20" "      " "         .20" "       92.50" "       40.00" "       22.75"};
    EXPECT_EQ(report(), expected);
    EXPECT_FLOAT_EQ(m.net_system_demand, 0.5f);
}

TEST_F(ReportTest, GradesSpreadThroughSweepsWiderThanThreeHundredJunctions) {
    // A tree below one reservoir: 1, 12, 144 and then 720 junctions on
    // the last level, every pipe dropping the grade by exactly 1.
    const int widths[] = {1, 12, 144, 720};
    const int children[] = {12, 12, 5};
    const int first_of_level[] = {1, 2, 14, 158, 878};
    std::vector<int> depth_of(1, 0), parent_of(878, 0);
    int next = 1;
    for (int level = 0; level < 4; ++level)
        for (int k = 0; k < widths[level]; ++k, ++next) depth_of.push_back(level);
    // Level L+1 hangs from level L in order, `children` per parent.
    for (int level = 1; level < 4; ++level)
        for (int k = 0; k < widths[level]; ++k)
            parent_of[first_of_level[level] + k] = first_of_level[level - 1] + k / children[level - 1];
    for (int n = 1; n < next; ++n) add_junction(n, 0.0f);
    add_pipe(1, 0, 1, 100.0f, 1.0f, 1.0f, 1.0f, 100.0f);
    for (int n = 2; n < next; ++n) add_pipe(n, parent_of[n], n, 100.0f, 1.0f, 1.0f, 1.0f);
    build_incidence();
    ASSERT_EQ(m.junction_count, 877);
    report_pipe_results(m, io);
    report_junction_results(m, io);
    for (int n = 1; n < next; ++n)
        ASSERT_EQ(m.JunctionTable.grade[m.NodeNumberMap[n]], 99.0f - float(depth_of[n])) << n;
}

// Each junction hangs from its own reservoir through a pipe without flow,
// so its grade is the reservoir's.
class PressureTest : public ReportTest {
protected:
    void add_junction_at_grade(int number, float elevation, float grade) {
        add_junction(number, elevation);
        add_pipe(number, 0, number, 100.0f, 1.0f, 1.0f, 0.0f, grade);
    }
};

TEST_F(PressureTest, PressureUnits) {
    struct Case {
        int unit_code;
        float head;
        const char* pressure;
    } cases[] = {{0, 144.0f, "62.40"}, {2, 144.0f, "62.40"}, {3, 10.0f, "1.00"}};
    add_junction_at_grade(1, 100.0f, 0.0f);
    build_incidence();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit_code);
        m.unit_code = c.unit_code;
        m.PipeTable.fixed_grade[1] = 100.0f + c.head;
        report_pipe_results(m, io);
        report();
        report_junction_results(m, io);
        Lines got = report();
        ASSERT_EQ(got.size(), 4u);
        std::string p = c.pressure;
        EXPECT_EQ(got[3].substr(52), std::string(12 - p.size(), ' ') + p);
    }
}

TEST_F(PressureTest, ExtremesWithEqualPressuresAndMorePassesThanJunctions) {
    add_junction_at_grade(11, 100.0f, 244.0f);  // 62.40 psig
    add_junction_at_grade(12, 100.0f, 244.0f);  // 62.40, equal: found in the next pass
    add_junction_at_grade(13, 100.0f, 172.0f);  // 31.20
    add_junction_at_grade(14, 0.0f, 500.0f);    // no elevation: never an extreme
    add_junction_at_grade(15, 300.0f, 300.0f);  // zero pressure: never an extreme
    build_incidence();
    m.extreme_count = 4;
    report_pipe_results(m, io);
    report();
    report_junction_results(m, io);
    const char* j11 = "     " "   11" "      " "         .00" "      244.00" "      100.00" "       62.40";
    const char* j12 = "     " "   12" "      " "         .00" "      244.00" "      100.00" "       62.40";
    const char* j13 = "     " "   13" "      " "         .00" "      172.00" "      100.00" "       31.20";
    Lines expected = {
        "", "", JUNCTION_HEADER,
        j11, j12, j13,
        "     " "   14" "      " "         .00" "      500.00",
        "     " "   15" "      " "         .00" "      300.00" "      300.00" "         .00",
        "",
        "                      MAXIMUM PRESSURES",
        j11, j12,
        "",
        "                      MINIMUM PRESSURES",
        j13, j12,
    };
    EXPECT_EQ(report(), expected);
}

// ------------------------------------------------------------ summaries

class SummaryTest : public ReportTest {
protected:
    // Reservoir line 1 into 10, PRV line 5 (first end cleared) into 20,
    // line 4 from 20 to a reservoir, closed reservoir line 6 at 20.
    void SetUp() override {
        ReportTest::SetUp();
        add_junction(10, 0.0f);
        add_junction(20, 0.0f);
        add_pipe(1, 0, 10, 100.0f, 1.0f, 1.0f, 1.0f, 100.0f);
        add_pipe(5, 0, 20, 100.0f, 1.0f, 1.0f, 0.1f, 80.0f);
        add_pipe(4, 20, 0, 100.0f, 1.0f, 1.0f, 0.25f, 60.0f);
        close_pipe(add_pipe(6, 0, 20, 100.0f, 1.0f, 1.0f, 0.0f, 70.0f));
        build_incidence();
        m.prv_count = 1;
        m.PrvTable.junction[1] = 10;
        m.PrvTable.line[1] = 5;
        m.PipeTable.head_drop[2] = 2.0f;
        m.JunctionTable.grade[1] = 90.0f;
        m.net_system_demand = 0.75f;
    }
};

TEST_F(SummaryTest, PrvMessagesNetDemandAndFixedGradeTotals) {
    const char* reversal = "  THERE IS FLOW REVERSAL THROUGH THE PRV IN LINE   5";
    const char* cannot = "  THE SYSTEM CAN NOT MAINTAIN THE PRESSURE SET FOR THE PRV IN LINE   5";
    struct Case {
        float prv_flow, downstream_grade, line4_flow;
        bool reversal, cannot_maintain;
        const char *row4, *inflow, *outflow;
    } cases[] = {
        // 89 + 2 delivered against 90 available: the valve cannot hold.
        {-0.1f, 89.0f, 0.25f, true, true,
         "     " "    4" "     " "       -.25", "        1.00", "        -.25"},
        // 87 + 2 < 90; line 4 now feeds the network, nothing flows out.
        {0.1f, 87.0f, -0.25f, false, false,
         "     " "    4" "     " "        .25", "        1.25", "         .00"},
        {0.1f, 88.5f, -0.25f, false, true,
         "     " "    4" "     " "        .25", "        1.25", "         .00"},
    };
    // A row ends with the 3X that stands before the first field without
    // an item: the pipe number in 6-10, the flow in 16-26, blanks to 29.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downstream_grade);
        m.PipeTable.flow[2] = c.prv_flow;
        m.PipeTable.flow[3] = c.line4_flow;
        m.JunctionTable.grade[2] = c.downstream_grade;
        report_system_summaries(m, io);
        Lines expected;
        if (c.reversal) expected.push_back(reversal);
        if (c.cannot_maintain) expected.push_back(cannot);
        Lines rest = {
            "",
            " THE NET SYSTEM DEMAND =" "         .75",
            "",
            " SUMMARY OF INFLOWS(+) AND OUTFLOWS(-) FROM FIXED GRADE NODES",
            "",
            "    PIPE NUMBER    FLOWRATE",
            "     " "    1" "     " "       1.00",
            c.row4,
            "",
            std::string(" THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES =") + c.inflow,
            std::string(" THE NET FLOW OUT OF THE SYSTEM INTO FIXED GRADE NODES =") + c.outflow,
        };
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(report(), expected);
    }
}

TEST_F(SummaryTest, NoPrvsListsEveryOpenFixedGradePipe) {
    m.prv_count = 0;
    report_system_summaries(m, io);
    Lines got = report();
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[6], "     " "    1" "     " "       1.00");
    EXPECT_EQ(got[7], "     " "    5" "     " "        .10");
    EXPECT_EQ(got[8], "     " "    4" "     " "       -.25");
}

// ------------------------------------------------------------ switches

class SwitchTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        add_junction(10, 0.0f);
        add_junction(20, 0.0f);
        add_pipe(1, 0, 10, 100.0f, 1.0f, 1.0f, 1.0f, 200.0f);
        add_pipe(2, 10, 20, 100.0f, 1.0f, 1.0f, 1.0f);
        build_incidence();
        m.eps_flag = 1;
        m.solve_count = 1;
    }
    void add_switch(int pipe, int junction, int type, float v1, float v2) {
        int k = ++m.switch_count;
        m.SwitchTable.pipe[k] = pipe;
        m.SwitchTable.junction[k] = junction;
        m.SwitchTable.type[k] = type;
        m.SwitchTable.value1[k] = v1;
        m.SwitchTable.value2[k] = v2;
        m.SwitchTable.current_value[k] = v1;
    }
};

TEST_F(SwitchTest, HysteresisInBothSenses) {
    struct Step {
        float grade;
        bool closed;
        const char* line;  // nullptr: the switch did not act
        float next;
    };
    struct Sequence {
        int type;
        float v1, v2;
        std::vector<Step> steps;
    } sequences[] = {
        {0, 150.0f, 140.0f,
         {{145.0f, false, nullptr, 150.0f},
          {150.0f, true,
           " GRADE =" "  150.0" " AT JUN." "  20" " SWITCH FOR PIPE" "   2"
           "- NEXT SWITCHING VALUE =" "  140.0", 140.0f},
          {145.0f, true, nullptr, 140.0f},
          {140.0f, true, nullptr, 140.0f},
          {139.9f, false,
           " GRADE =" "  139.9" " AT JUN." "  20" " SWITCH FOR PIPE" "   2"
           "- NEXT SWITCHING VALUE =" "  150.0", 150.0f}}},
        {2, 50.0f, 60.0f,
         {{55.0f, false, nullptr, 50.0f},
          {50.0f, true,
           " GRADE =" "   50.0" " AT JUN." "  20" " SWITCH FOR PIPE" "   2"
           "- NEXT SWITCHING VALUE =" "   60.0", 60.0f},
          {60.0f, true, nullptr, 60.0f},
          {60.5f, false,
           " GRADE =" "   60.5" " AT JUN." "  20" " SWITCH FOR PIPE" "   2"
           "- NEXT SWITCHING VALUE =" "   50.0", 50.0f}}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.type);
        m.switch_count = 0;
        add_switch(2, 20, s.type, s.v1, s.v2);
        m.PipeTable.closed[2] = 0;
        m.PipeTable.type_code[2] = 1;  // a check valve loses its type once switched
        for (const Step& st : s.steps) {
            SCOPED_TRACE(st.grade);
            m.JunctionTable.grade[2] = st.grade;
            m.topology_changed = 0;
            bool repeat = apply_pressure_switches(m, io);
            Lines expected;
            if (st.line) expected = {"", st.line};
            EXPECT_EQ(report(), expected);
            EXPECT_EQ(repeat, st.line != nullptr);
            EXPECT_EQ(m.topology_changed, st.line ? 1 : 0);
            EXPECT_EQ(m.PipeTable.closed[2], st.closed ? 1 : 0);
            EXPECT_EQ(m.PipeTable.type_code[2], st.closed ? 2 : 0);
            EXPECT_EQ(m.SwitchTable.current_value[1], st.next);
        }
    }
}

TEST_F(SwitchTest, LaterSwitchOnTheSamePipeDecidesAndLaterSolutionsDoNotRepeat) {
    add_switch(2, 10, 0, 150.0f, 140.0f);  // closes: 155 >= 150
    add_switch(2, 20, 2, 50.0f, 60.0f);    // reopens: 70 > 50
    m.JunctionTable.grade[1] = 155.0f;
    m.JunctionTable.grade[2] = 70.0f;
    m.solve_count = 2;
    EXPECT_FALSE(apply_pressure_switches(m, io));
    Lines expected = {
        "", " GRADE =" "  155.0" " AT JUN." "  10" " SWITCH FOR PIPE" "   2"
            "- NEXT SWITCHING VALUE =" "  140.0",
        "", " GRADE =" "   70.0" " AT JUN." "  20" " SWITCH FOR PIPE" "   2"
            "- NEXT SWITCHING VALUE =" "   60.0",
    };
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(m.PipeTable.closed[2], 0);
    EXPECT_EQ(m.topology_changed, 1);
}

TEST_F(SwitchTest, SwitchNamingNoPipeOrJunctionIsPassedOver) {
    add_switch(99, 10, 0, 1.0f, 1.0f);
    add_switch(2, 99, 0, 1.0f, 1.0f);
    m.JunctionTable.grade[1] = 155.0f;
    m.topology_changed = 0;
    EXPECT_FALSE(apply_pressure_switches(m, io));
    EXPECT_EQ(report(), Lines{});
    EXPECT_EQ(m.topology_changed, 0);
}

// ------------------------------------------------------ results file

class ResultsFileTest : public ReportTest {
protected:
    // One data set header and one solution of the base network: four
    // pipes (3 closed, 4 with a pump, 1 and 4 at fixed grade nodes) and
    // three junctions.
    Lines write_one_solution(int eps_flag) {
        open_results();
        build_base_network();
        m.eps_flag = eps_flag;
        m.results_unit_index = 2;
        m.eps_time = 1.5f;
        write_results_header(m, io);
        write_results_time(m, io);
        report_pipe_results(m, io);
        report_junction_results(m, io);
        report_system_summaries(m, io);
        return results();
    }
    static Lines block() {
        return {
            "     1.273" "     5.000",
            "     2.546" "     4.000",
            "      .000" "      .000",  // closed line: zeros, not its equivalent flow
            "      .637" "    10.000",
            "    94.500", "    92.500", "    94.500",  // junction grades
            "   100.000", "    75.872",                // fixed grades
            "    17.628",                              // pump head
        };
    }
};

TEST_F(ResultsFileTest, EpsBlockHasTimeAndElevenRecords) {
    Lines expected = {"    2" "     1.000" "    1", "     1.500"};
    Lines b = block();
    expected.insert(expected.end(), b.begin(), b.end());
    const Lines written = write_one_solution(1);
    EXPECT_EQ(written, expected);
    // One record for the header and the time, then one for each pipe,
    // junction, fixed grade node and pump of the network.
    EXPECT_EQ(written.size(), std::size_t(2 + m.pipe_count + m.junction_count + m.fgn_count + m.pump_count));
}

TEST_F(ResultsFileTest, RegularRunBlockHasNoTime) {
    Lines expected = {"    2" "     1.000" "    0"};
    Lines b = block();
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(write_one_solution(0), expected);
}

}  // namespace
}  // namespace hydran
