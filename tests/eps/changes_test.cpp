// Change sets on a small hand-built network: what each kind of change
// record does to the network, its echo in the report (lines written out
// by hand from the record layouts), and the ends of the run it can cause.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "eps/eps.h"
#include "run_files.h"

namespace hydran {
namespace {

using test::ENDED_BY_ERROR;
using test::ENDED_NORMALLY;
using test::run_end_of;
using test::sp;

// `apply` puts this after the records of each change set. Its first field, -2, arrives in
// next_change_code, which APPLY_OR_SKIP checks to prove that the set took exactly its own records
// and then this one.
const std::string LAST_SIMULATION_RECORD = "   -2.0000    0    0    0    0     0.000     0.000    0";

// The echo of a change set starts with these six lines, even when little follows; `with_heading`
// puts them before the lines a test expects.
const std::vector<std::string> SUMMARY_HEADING = {
    "", "", "", "", " A SUMMARY OF CONDITIONS SPECIFIED FOR THE NEXT SIMULATION FOLLOWS", ""};

// Junctions 10, 20, 30 fed from a reservoir through pipe 1; pipes 2 and 3
// in a row, pipe 4 (closed, with a pump) from 10 to 30. CFS, Hazen-Williams.
struct ChangeNetwork {
    // Tables for up to 1000 pipes and junctions, filled by hand.
    std::unique_ptr<Model> m = [] {
        auto model = std::make_unique<Model>();
        // The tables must be sized before the constructor fills them. One test names pipe 2000 as
        // a number beyond the highest, so keep that test in mind when changing these sizes.
        model->size_for_network(1000, 1000, 1999);
        return model;
    }();
    test::RunFiles files;
    // Declared after `files`, so it is destroyed first and the files it was opened on outlive it.
    FileUnits io;

    // The pipe's number is also its table index, so the number map is the identity. The nodes are
    // junction indexes (1 to 3, or 0 for the reservoir end), not junction numbers, and the
    // diameter is in feet, while the change records give inches.
    void add_pipe(int p, int n1, int n2, float length, float diameter_ft, float c) {
        m->PipeTable.number[p] = static_cast<int16_t>(p);
        m->PipeNumberMap[p] = static_cast<int16_t>(p);
        m->PipeTable.node1[p] = static_cast<int16_t>(n1);
        m->PipeTable.node2[p] = static_cast<int16_t>(n2);
        m->PipeTable.length[p] = length;
        m->PipeTable.diameter[p] = diameter_ft;
        m->PipeTable.roughness[p] = c;
        // A value the tests can recognise: a pipe that still has 0.1 afterwards did not have its
        // flow restarted.
        m->PipeTable.flow[p] = 0.1f;
    }
    ChangeNetwork() {
        // The tables count from 1, and these counts must agree with the junctions and pipes
        // entered below.
        m->pipe_count = 4;
        m->junction_count = 3;
        const int numbers[] = {10, 20, 30};
        // Demands are stored with the sign turned: a record's 5.00 becomes -5.0 in the table, so
        // these are outflows of 1, 2 and 3.
        const float base[] = {-1.0f, -2.0f, -3.0f};
        for (int j = 1; j <= 3; ++j) {
            m->JunctionTable.number[j] = static_cast<int16_t>(numbers[j - 1]);
            // Change records name junctions by number; this map leads from 10, 20 and 30 to the
            // indexes 1, 2 and 3.
            m->NodeNumberMap[numbers[j - 1]] = static_cast<int16_t>(j);
            m->JunctionTable.base_demand[j] = base[j - 1];
            m->JunctionTable.demand[j] = base[j - 1];
        }
        add_pipe(1, 0, 1, 1000.0f, 1.0f, 100.0f);
        // Pipe 1 starts at node 0, so it needs a fixed grade to feed the network.
        m->PipeTable.fixed_grade[1] = 100.0f;
        add_pipe(2, 1, 2, 500.0f, 0.5f, 120.0f);
        add_pipe(3, 2, 3, 500.0f, 0.5f, 120.0f);
        add_pipe(4, 1, 3, 800.0f, 0.5f, 120.0f);
        // The pump index, type code and closed flag belong together: the pump sits in slot 1, and
        // type code 2 marks a line closed on request, where 1 is a check valve and 0 an ordinary
        // line.
        m->PipeTable.pump_index[4] = 1;
        m->PipeTable.type_code[4] = 2;
        m->PipeTable.closed[4] = 1;
        m->pump_count = 1;
        m->fixed_demand_count = 1;
        // The list holds junction numbers, not indexes: 30 is the junction at index 3, whose
        // demand the demand factor leaves alone.
        m->FixedDemandList[1] = 30;
        m->demand_factor = 1.0f;
        // Both start at 0 so that a -2 found later can only have come from the closing simulation
        // record.
        m->next_change_time = m->next_change_code = 0.0f;
        // Cleared so that a test finding 1 knows the change set raised it.
        m->topology_changed = 0;
    }
    // Applies one change set read from `records` (the simulation record
    // that ends it is added); returns how it ended.
    int apply(std::vector<std::string> records) {
        records.push_back(LAST_SIMULATION_RECORD);
        // The -1 stands for files that could not be opened, apart from the ways a run ends, so
        // that the callers skip the test instead of failing it.
        if (!files.open(io, records)) return -1;
        return run_end_of([&] { apply_change_set(*m, io); });
    }
    std::vector<std::string> report() { return files.report(io); }
    static std::vector<std::string> with_heading(std::vector<std::string> lines) {
        // Works on a copy, since the heading is a constant shared by the tests.
        std::vector<std::string> all = SUMMARY_HEADING;
        all.insert(all.end(), lines.begin(), lines.end());
        return all;
    }
};

// This has to be a macro: GTEST_SKIP and ASSERT_EQ return from the function they stand in, which
// must be the test itself. It expects a ChangeNetwork called `net`, and a record list with commas
// needs parentheses of its own, because braces do not keep the preprocessor from splitting it into
// several arguments.
#define APPLY_OR_SKIP(records, expected_end)                                   \
    do {                                                                       \
        const int end = net.apply(records);                                        \
        if (end == -1) GTEST_SKIP() << "record engine cannot open the files";  \
        ASSERT_EQ(end, expected_end);                                          \
        if (end == ENDED_NORMALLY) {                                           \
            /* the simulation record that ends the set has been read */        \
            EXPECT_FLOAT_EQ(net.m->next_change_code, -2.0f);                   \
        }                                                                      \
    } while (0)

// Three rules meet in one set. Junction 10 is scaled, -1 x 1.5 = -1.5; junction 20 would become -2
// x 1.5 = -3 but its specific change makes it -5; junction 30 is on the fixed list and stays at
// -3.
TEST(ChangeSet, DemandFactorFixedDemandsAndSpecificChanges) {
    ChangeNetwork net;
    net.m->demand_factor = 1.5f;
    // The count says how many demand records the set reads before the simulation record; one too
    // many would take that record for a demand.
    net.m->demand_change_count = 1;
    APPLY_OR_SKIP((std::vector<std::string>{"   20      5.00"}), ENDED_NORMALLY);
    EXPECT_FLOAT_EQ(net.m->JunctionTable.demand[1], -1.5f);
    EXPECT_FLOAT_EQ(net.m->JunctionTable.demand[2], -5.0f);
    EXPECT_FLOAT_EQ(net.m->JunctionTable.demand[3], -3.0f) << "fixed demand is not scaled";
    EXPECT_EQ(net.report(), ChangeNetwork::with_heading({
                            "",
                            " THE DEMANDS ARE CHANGED FROM ORIGINAL VALUES BY A FACTOR =   1.50",
                            "",
                            " THE FOLLOWING SPECIFIC DEMAND CHANGES ARE MADE :",
                            " JUNCTION NUMBER       DEMAND",
                            sp(8) + "20" + sp(6) + sp(8) + "5.00",
                        }));
}

// Demands are worked out afresh from base_demand, so the -7 left in the table does not carry over:
// junction 10 is back at -1 x 1.0. The specific change comes after the fixed demand and wins,
// turning -3 into -0.5.
TEST(ChangeSet, SpecificChangeOverridesFixedDemandAndBaseIsRestored) {
    ChangeNetwork net;
    net.m->JunctionTable.demand[1] = -7.0f;  // left by an earlier change set
    net.m->demand_change_count = 1;
    APPLY_OR_SKIP((std::vector<std::string>{"   30       .50"}), ENDED_NORMALLY);
    EXPECT_FLOAT_EQ(net.m->JunctionTable.demand[1], -1.0f);
    EXPECT_FLOAT_EQ(net.m->JunctionTable.demand[3], -0.5f);
    const auto lines = net.report();
    // Calling back() on an empty report is undefined, so an empty one has to end the test first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), sp(8) + "30" + sp(6) + sp(9) + ".50");
}

// Each entry flips the state its pipe has at that moment, and a repeated pipe flips again. Pipe 3
// is closed and then reopened, while pipes 4 and 2 start closed and are opened.
TEST(ChangeSet, OpenCloseListTogglesEveryEntryInOrder) {
    ChangeNetwork net;
    // With the EPS flag set the echo gains a line with the simulation number and the time, before
    // the lines opened or closed.
    net.m->eps_flag = 1;
    net.m->simulation_number = 3;
    net.m->eps_time = 2.5f;
    net.m->PipeTable.type_code[2] = 1;  // a check valve the trials closed
    net.m->PipeTable.closed[2] = 1;
    net.m->line_change_count = 4;
    APPLY_OR_SKIP((std::vector<std::string>{"    3    4    3    2"}), ENDED_NORMALLY);
    EXPECT_EQ(net.report(), ChangeNetwork::with_heading({
                            "",
                            " PERIOD NO. =  3 -- TIME FROM INITIATION OF EPS =   2.5000 HOURS",
                            " LINE    3 IS CLOSED",
                            " LINE    4 IS OPEN",
                            " LINE    3 IS OPEN",
                            " LINE    2 IS OPEN",
                        }));
    // Opening through the list leaves type code 0 for pipe 2 as well, so it is no longer a check
    // valve.
    for (int p : {2, 3, 4}) {
        EXPECT_EQ(net.m->PipeTable.closed[p], 0) << p;
        EXPECT_EQ(net.m->PipeTable.type_code[p], 0) << p;
    }
    // The new flow is 3.14 x d x d, with d = 0.5 ft about 0.785, in place of 0.1. Pipe 3 was
    // reopened too but has no pump, so it keeps its flow.
    EXPECT_NEAR(net.m->PipeTable.flow[4], 3.14f * 0.25f, 1e-6f) << "reopened pump line restarts";
    EXPECT_FLOAT_EQ(net.m->PipeTable.flow[3], 0.1f);
    EXPECT_EQ(net.m->topology_changed, 1);
}

// Hazen-Williams resistance computed here in double precision.
double hw(double length, double d, double c) { return 4.73 * length / (std::pow(d, 4.87) * std::pow(c, 1.85)); }

// A negative pipe number changes the roughness of all pipes. A positive one with a value sets that
// pipe's fixed grade, and with 0.000 it announces a full pipe record on the next line.
TEST(ChangeSet, PipeChangesRoughnessGradeAndFullRecords) {
    ChangeNetwork net;
    // The constructor leaves this constant unset; it must equal the 4.73 inside `hw` for the
    // resistances to agree.
    net.m->hw_constant = 4.73f;
    // Six changes take eight records, because pipes 3 and 4 each bring a full record that is not
    // counted.
    net.m->pipe_change_count = 6;
    APPLY_OR_SKIP((std::vector<std::string>{
                      "   -1     2.000",
                      "   -2    10.000",
                      "   -3     0.000",
                      "    2   150.500",
                      "    3     0.000",
                      "1   20   30    600.00     6.00  130.0000     1.500     0.000",
                      "    4     0.000",
                      "0   10   30    800.00     8.00  100.0000      .000     0.000",
                  }),
                  ENDED_NORMALLY);
    // All three roughness codes echo with the same wording, and the column heading of the full
    // records appears once, before the first of them.
    EXPECT_EQ(net.report(),
              ChangeNetwork::with_heading({
                  "",
                  " THE FOLLOWING CHANGES IN PIPE DATA ARE SPECIFIED",
                  "",
                  " ALL PIPE ROUGHNESS VALUES ARE CHANGED BY A FACTOR =   2.00",
                  "",
                  " ALL PIPE ROUGHNESS VALUES ARE CHANGED BY A FACTOR =  10.00",
                  "",
                  " ALL PIPE ROUGHNESS VALUES ARE CHANGED BY A FACTOR =    .00",
                  "",
                  " FOR PIPE NUMBER   2 THE VALUE OF THE FIXED GRADE IS CHANGED TO  150.5",
                  "",
                  "",
                  "    PIPE NO. NODE NOS. LENGTH  DIAMETER  ROUGHNESS  MINOR LOSS K  FIXED GRADE",
                  "      3     20   30      600.0     6.0      130.0        1.50          .00",
                  "  THERE IS A CHECK VALVE IN LINE NUMBER  3",
                  "      4     10   30      800.0     8.0      100.0         .00          .00",
              }));
    // Code -1 multiplies and code -2 adds, in the order given: 100 x 2 + 10 = 210 and 120 x 2 + 10
    // = 250. Code -3 with the value 0 leaves them so. Adding first would give 220 for pipe 1.
    EXPECT_FLOAT_EQ(net.m->PipeTable.roughness[1], 210.0f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.roughness[2], 250.0f);
    // The tolerance is relative, since the model keeps single precision values and `hw` works in
    // double. Pipes 1 and 2 show that a change of roughness also renews the resistance.
    EXPECT_NEAR(net.m->PipeTable.resistance[1], hw(1000, 1.0, 210), 1e-5 * hw(1000, 1.0, 210));
    EXPECT_NEAR(net.m->PipeTable.resistance[2], hw(500, 0.5, 250), 1e-5 * hw(500, 0.5, 250));
    // Pipe 3 has the 600 ft, 6 in (0.5 ft) and 130 of its own record; the earlier changes to all
    // pipes no longer count for it.
    EXPECT_NEAR(net.m->PipeTable.resistance[3], hw(600, 0.5, 130), 1e-5 * hw(600, 0.5, 130));
    EXPECT_FLOAT_EQ(net.m->PipeTable.fixed_grade[2], 150.5f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.diameter[3], 0.5f);
    // The minor loss coefficient is 0.02517 K / d^4 with d in feet: 0.02517 x 1.5 / 0.5^4 = 0.604.
    EXPECT_NEAR(net.m->PipeTable.minor_coef[3], 0.02517 * 1.5 / 0.0625, 1e-6);
    EXPECT_EQ(net.m->PipeTable.type_code[3], 1);
    EXPECT_EQ(net.m->PipeTable.closed[3], 0);
    EXPECT_EQ(net.m->PipeTable.pump_index[4], 0) << "pump field 0 takes the pump out";
    EXPECT_EQ(net.m->PipeTable.closed[4], 0);
    // Pipe 4 was closed and is now open, so the pattern of lines is no longer the one last
    // analysed.
    EXPECT_EQ(net.m->topology_changed, 1);
}

// A data set with wide node fields (a W in column 2 of its control record)
// gives its full pipe records with both nodes in five columns, every field
// after them one column to the right; read by the usual layout, the last
// digit of each value would go to the next field.
TEST(ChangeSet, FullRecordOfAWideNodeDataSetIsReadWithFiveColumnNodes) {
    ChangeNetwork net;
    net.m->hw_constant = 4.73f;
    net.m->wide_nodes = true;
    net.m->pipe_change_count = 1;
    // The values end in digits other than 0 so that a shift by one column would show: 600.25 would
    // lose its 5.
    APPLY_OR_SKIP((std::vector<std::string>{
                      "    3     0.000",
                      "1   20   30    600.25      6.75  130.5000     1.250      .000",
                  }),
                  ENDED_NORMALLY);
    EXPECT_FLOAT_EQ(net.m->PipeTable.length[3], 600.25f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.diameter[3], 6.75f / 12.0f);
    EXPECT_FLOAT_EQ(net.m->PipeTable.roughness[3], 130.5f);
    const double d = 6.75 / 12.0;
    // Checks the far end of the record too: 6.75 in is 0.5625 ft, and 0.02517 x 1.25 / 0.5625^4 is
    // about 0.314.
    EXPECT_NEAR(net.m->PipeTable.minor_coef[3], 0.02517 * 1.25 / (d * d * d * d), 1e-5);
    EXPECT_EQ(net.m->PipeTable.type_code[3], 1);
}

// A check valve that the trials closed, given again by a full record as a
// check valve: its type code stays 1, but it is open again, and the trials
// must analyse the pattern anew.
TEST(ChangeSet, FullRecordReopeningAClosedCheckValveChangesTheTopology) {
    ChangeNetwork net;
    net.m->PipeTable.type_code[2] = 1;
    net.m->PipeTable.closed[2] = 1;
    net.m->pipe_change_count = 1;
    APPLY_OR_SKIP((std::vector<std::string>{"    2     0.000",
                                            "1   10   20    500.00     6.00  120.0000     0.000     0.000"}),
                  ENDED_NORMALLY);
    EXPECT_EQ(net.m->PipeTable.type_code[2], 1);
    EXPECT_EQ(net.m->PipeTable.closed[2], 0);
    // Comparing type codes alone would miss this case, as the code is 1 before and after; the
    // closed flag has to be looked at as well.
    EXPECT_EQ(net.m->topology_changed, 1);
}

// Length, diameter and roughness each give a zero warning, hence three; the zero minor loss and
// pump field give none. The zero diameter also falls under the warning for small diameters, and
// type code 2 closes the line.
TEST(ChangeSet, FullRecordOfZerosWarnsOnceForEachZeroValue) {
    ChangeNetwork net;
    net.m->pipe_change_count = 1;
    APPLY_OR_SKIP((std::vector<std::string>{"    3     0.000", "2   20   30      0.00     0.00    0.0000     0.000     0.000"}),
                  ENDED_NORMALLY);
    const std::string small = " ***WARNING*** PIPE DIAMETERS LESS THAN .5 MAY CAUSE ACCURACY PROBLEMS";
    const std::string zero = " ***WARNING*** A PIPE PARAMETER HAS BEEN ASSIGNED A VALUE OF ZERO ";
    const auto lines = net.report();
    // Counts back from the end, so the report must have at least 14 lines; the expected list has
    // to keep the same length.
    const std::vector<std::string> tail(lines.end() - 14, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"      3     20   30         .0      .0         .0         .00          .00",
                                              "", small, "", "", zero, "", "", zero, "", "", zero, "",
                                              " LINE    3 IS CLOSED"}));
    EXPECT_EQ(net.m->PipeTable.closed[3], 1);
    EXPECT_EQ(net.m->PipeTable.diameter[3], 0.0f) << "nothing is carried over from another pipe";
}

// The pump field chooses the kind: 5.000 is the useful power itself, -1.000 announces a record of
// three head and flow points for a curve pump, and -1.600 announces the same record but turns it
// into a power pump. The three changes therefore take eight records.
TEST(ChangeSet, FullRecordsBringPumpsOfEachKind) {
    ChangeNetwork net;
    net.m->pipe_change_count = 3;
    APPLY_OR_SKIP((std::vector<std::string>{
                      "    3     0.000",
                      "1   20   30    500.00     6.00  120.0000     0.000     5.000",
                      "    4     0.000",
                      "0   10   30    800.00     6.00  120.0000     0.000    -1.000",
                      "    100.00      0.00     90.00    500.00     70.00   1000.00",
                      "    2     0.000",
                      "2   10   20    500.00     6.00  120.0000     0.000    -1.600",
                      "    100.00      0.00     90.00    500.00     70.00   1000.00",
                  }),
                  ENDED_NORMALLY);
    const auto lines = net.report();
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "      3     20   30      500.0     6.0      120.0         .00          .00",
                        " THERE IS A PUMP IN LINE   3 WITH USEFUL POWER =      5.00",
                        "      4     10   30      800.0     6.0      120.0         .00          .00",
                        " LINE   4 PUMP DATA (HEAD-FLOW): 100.0        .0  90.0     500.0  70.0    1000.0",
                        "      2     10   20      500.0     6.0      120.0         .00          .00",
                        " THERE IS A PUMP IN LINE   2 WITH USEFUL POWER =   4349.14",
                        " LINE    2 IS CLOSED",
                    }));
    const PipeTableT& t = net.m->PipeTable;
    // A power pump turns the check valve into an ordinary line.
    EXPECT_EQ(t.type_code[3], 0);
    // One pump existed, so the new ones get slots 2 and 3 in the order of the records: pipe 3
    // first, then pipe 2.
    EXPECT_EQ(t.pump_index[3], 2);
    // The pump of pipe 4 keeps its slot and becomes a curve pump, which
    // acts as a check valve; its closed line is open again.
    EXPECT_EQ(t.pump_index[4], 1);
    EXPECT_EQ(t.type_code[4], 1);
    EXPECT_EQ(t.closed[4], 0);
    // The head falls by 10 at flow 500 and by 30 at flow 1000, so the curve's exponent is log(30 /
    // 10) / log(1000 / 500), about 1.585.
    EXPECT_NEAR(net.m->PumpTable.exponent[1], std::log(3.0) / std::log(2.0), 1e-4);
    // A closed line keeps its type code with a power pump from data points.
    EXPECT_EQ(t.type_code[2], 2);
    EXPECT_EQ(t.closed[2], 1);
    EXPECT_EQ(t.pump_index[2], 3);
    EXPECT_EQ(net.m->pump_count, 3);
    // The power comes from the mean of head x flow over the three points: (100 x 0 + 90 x 500 + 70
    // x 1000) / 3 = 115000 / 3, divided by 8.814, which gives the 4349.14 of the report.
    EXPECT_NEAR(net.m->PumpTable.power[3], 115000.0 / (8.814 * 3.0), 0.01);
    // An exponent of 0 is what tells a power pump from a curve pump.
    EXPECT_EQ(net.m->PumpTable.exponent[3], 0.0f);
    EXPECT_EQ(net.m->topology_changed, 1);
}

// The new title is read before the tank flows, so the three title records must come first in the
// list, whatever order the flags are set in here.
TEST(ChangeSet, NewTitlePeriodLengthAndTankFlows) {
    ChangeNetwork net;
    net.m->eps_flag = 1;
    net.m->tank_count = 2;
    net.m->eps_period_input = 1.0f;
    // The flag makes the set read three records as title text; the third may be short but cannot
    // be left out.
    net.m->new_title_flag = 1;
    net.m->next_period = 0.5f;
    net.m->tank_flow_change_count = 2;
    // The first title fills all 80 columns, so a title that ran over its part of title_text would
    // spoil the start of the next.
    std::string title1(80, 'A'), title2 = "SECOND LINE", title3 = "THIRD";
    APPLY_OR_SKIP((std::vector<std::string>{title1, title2, title3, "    2    -15.50", "    1     40.00"}),
                  ENDED_NORMALLY);
    // The title text is one block of three 80-character parts without terminators between them,
    // which is why each part is compared by offset and length.
    EXPECT_EQ(std::string(net.m->title_text, 80), title1);
    EXPECT_EQ(std::string(net.m->title_text + 80, 11), title2);
    // A short title is filled up with blanks, so nothing of an older, longer title stays behind
    // it.
    EXPECT_EQ(std::string(net.m->title_text + 160, 8), "THIRD   ");
    EXPECT_EQ(net.m->title_flag, 1);
    EXPECT_FLOAT_EQ(net.m->eps_period, 0.5f);
    // Tank flows keep the sign of the record, unlike demands, and go to the tank the record names
    // and not to the next in order.
    EXPECT_FLOAT_EQ(net.m->TankTable.external_flow[2], -15.5f);
    EXPECT_FLOAT_EQ(net.m->TankTable.external_flow[1], 40.0f);
    const auto lines = net.report();
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "    TANK NUMBER   EXTERNAL FLOWRATE",
                                              sp(9) + "2" + sp(6) + sp(6) + "-15.50",
                                              sp(9) + "1" + sp(6) + sp(7) + "40.00"}));
}

// A period of 0 means no new length: eps_period goes back from 0.25 to the 2.0 of the input, so a
// shortened period lasts only until a set gives 0.
TEST(ChangeSet, PeriodLengthZeroRestoresTheInputPeriod) {
    ChangeNetwork net;
    net.m->eps_period = 0.25f;
    net.m->eps_period_input = 2.0f;
    net.m->next_period = 0.0f;
    APPLY_OR_SKIP(std::vector<std::string>{}, ENDED_NORMALLY);
    EXPECT_FLOAT_EQ(net.m->eps_period, 2.0f);
}

// Every change record that names something missing ends the run, with the
// last report line given here.
TEST(ChangeSet, RecordsNamingNothingEndTheRun) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; each sets
        // the counts that make the set read its record.
        void (*set)(Model&);
        std::vector<std::string> records;
        std::string last_line;  // empty: only check that it is in the report
        // Holds "" and never null when there is nothing to look for, since its first character is
        // read below.
        const char* contains;
    } cases[] = {
        {"junction 0", [](Model& m) { m.demand_change_count = 1; }, {"    0      5.00"},
         sp(9) + "0" + sp(6) + sp(8) + "5.00", ""},
        {"no junction 99", [](Model& m) { m.demand_change_count = 1; }, {"   99      5.00"},
         " *** SPECIFIC DEMAND CHANGE FOR JUNCTION    99 - THERE IS NO SUCH JUNCTION ***", ""},
        {"no pipe 77 in list", [](Model& m) { m.line_change_count = 2; }, {"    3   77"},
         " LINE    3 IS CLOSED", ""},
        // Beyond the highest pipe number: no pipe is named, so nothing is
        // toggled for it after pipe 3.
        {"no pipe 2000 in list", [](Model& m) { m.line_change_count = 2; }, {"    3 2000"},
         " LINE    3 IS CLOSED", ""},
        {"no pipe 77 changed", [](Model& m) { m.pipe_change_count = 1; }, {"   77     1.000"},
         " THE FOLLOWING CHANGES IN PIPE DATA ARE SPECIFIED", ""},
        {"no tank 3", [](Model& m) { m.tank_count = 2; m.tank_flow_change_count = 1; }, {"    3      1.00"},
         " *** TANK EXTERNAL FLOW CHANGE FOR TANK     3 - THERE IS NO SUCH TANK ***", ""},
        {"no tank 0", [](Model& m) { m.tank_count = 2; m.tank_flow_change_count = 1; }, {"           1.00"},
         " *** TANK EXTERNAL FLOW CHANGE FOR TANK     0 - THERE IS NO SUCH TANK ***", ""},
        {"negative count", [](Model& m) { m.pipe_change_count = -1; }, {}, "", "NEGATIVE NUMBER OF PIPE CHANGES"},
    };
    for (const Case& c : cases) {
        // A fresh network for each case, as a set that ends in an error may already have applied
        // part of its changes: pipe 3 is closed before pipe 77 is found missing.
        ChangeNetwork f;
        c.set(*f.m);
        const int end = f.apply(c.records);
        if (end == -1) GTEST_SKIP() << "record engine cannot open the files";
        // EXPECT and not ASSERT, so that one failing case does not hide the others.
        EXPECT_EQ(end, ENDED_BY_ERROR) << c.what;
        const auto lines = f.report();
        ASSERT_FALSE(lines.empty()) << c.what;
        if (!c.last_line.empty()) {
            // The whole last line is compared, which shows how far the set got. For junction 0
            // that is the echo of the change itself, while junction 99 gets a message of its own.
            EXPECT_EQ(lines.back(), c.last_line) << c.what;
        }
        if (*c.contains != '\0') {
            EXPECT_NE(lines.back().find(c.contains), std::string::npos) << c.what << ": " << lines.back();
        }
    }
}

// The change records know no capacity of their own: a list of 701 lines
// opened or closed (the fixed list once held 700) and a 51st pump slot
// (the pump table once held 50) are taken as they come.
TEST(ChangeSet, ListsAndPumpsPastTheFormerCapacities) {
    {
        ChangeNetwork net;
        net.m->line_change_count = 701;
        std::vector<std::string> records;
        // Sixteen entries of five columns fill an 80-column record, so 701 entries take 44
        // records, the last with 13.
        for (int k = 0; k < 701; k += 16) {
            std::string record;
            for (int e = k; e < k + 16 && e < 701; ++e) record += "    3";
            records.push_back(record);
        }
        APPLY_OR_SKIP(records, ENDED_NORMALLY);
        EXPECT_EQ(net.m->PipeTable.closed[3], 1) << "toggled an odd number of times";
        const auto lines = net.report();
        // Pipe 3 starts open, so the odd entries close it and the even ones open it: 351 and 350
        // of the 701.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " LINE    3 IS CLOSED"), 351);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " LINE    3 IS OPEN"), 350);
    }
    {
        ChangeNetwork net;
        // Only the count is raised; slots 2 to 50 stay unfilled, which is enough because a new
        // pump takes the slot after the count.
        net.m->pump_count = 50;
        net.m->pipe_change_count = 1;
        APPLY_OR_SKIP((std::vector<std::string>{
                          "    3     0.000",
                          "0   20   30    500.00     6.00  120.0000     0.000     5.000"}),
                      ENDED_NORMALLY);
        EXPECT_EQ(net.m->pump_count, 51);
        EXPECT_EQ(net.m->PipeTable.pump_index[3], 51);
        // Slot 51 must really be written in the pump table, not just counted.
        EXPECT_EQ(net.m->PumpTable.exponent[51], 0.0f) << "a power pump";
    }
}

}  // namespace
}  // namespace hydran
