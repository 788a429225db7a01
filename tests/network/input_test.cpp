// The input records of a data set, read from small data files and compared
// with the report echo as the record layouts give it, column by column.
#include <gtest/gtest.h>

#include <cmath>

#include "input_fixture.h"
#include "invariants.h"

namespace hydran::testing {
namespace {

// Text right-justified in w columns.
std::string rj(int w, const std::string& s) {
    // Text already as wide as the field comes back whole. The comparison comes before the
    // subtraction because the sizes are unsigned: w - s.size() for a longer string would wrap to a
    // huge count of blanks.
    return std::string(s.size() < std::size_t(w) ? w - s.size() : 0, ' ') + s;
}

// One title line and two blank ones, three records in all. The data builders below put it straight
// after the control record, so dropping a newline here would make the next data record be read as
// a title.
const std::string kTitle = "TEST NETWORK\n\n\n";

// Long layout, GPM, numbers read from the records, verification on: a
// reservoir pipe, a check valve, a closed pipe that repeats the diameter
// and roughness before it, a PRV line and a power pump.
std::string long_layout_data() {
    // The control fields ask for GPM (1), five pipes, three junctions, one PRV, verification (1)
    // and pipe numbers taken from the records (the last 1). The counts must match the records
    // below, since the reader uses them to tell where one kind of record stops. The junction
    // records list their pipes so that the verification has something to check.
    return card({{1, "0"}, {4, "1"}, {5, "5"}, {5, "3"}, {5, "1"}, {5, "0"}, {5, "0"}, {5, "1"},
                 {5, "0"}, {10, ""}, {10, ""}, {10, ""}, {5, "0"}, {5, "1"}}) +
           kTitle + card({{5, "30"}, {5, "40"}, {10, "150.0"}}) +
           card({{1, "0"}, {4, "0"}, {5, "10"}, {10, "100."}, {10, "12."}, {10, "120."},
                 {10, ""}, {10, ""}, {10, "200."}, {10, "10"}}) +
           card({{1, "1"}, {4, "10"}, {5, "20"}, {10, "1000."}, {10, "8."}, {10, "100."},
                 {10, "2.5"}, {10, ""}, {10, ""}, {10, "20"}}) +
           card({{1, "2"}, {4, "20"}, {5, "30"}, {10, "500."}, {10, ""}, {10, ""}, {10, ""},
                 {10, ""}, {10, ""}, {10, "25"}}) +
           card({{1, "0"}, {4, "20"}, {5, "30"}, {10, "300."}, {10, "6."}, {10, "110."},
                 {10, ""}, {10, ""}, {10, "999."}, {10, "40"}}) +
           card({{1, "0"}, {4, "10"}, {5, "30"}, {10, "200."}, {10, "10."}, {10, "130."},
                 {10, ""}, {10, "50."}, {10, ""}, {10, "50"}}) +
           card({{10, "0."}, {10, "50."}, {5, "10"}, {5, "10"}, {5, "20"}, {5, "50"}}) +
           card({{10, "25."}, {10, "40."}, {5, "20"}, {5, "20"}, {5, "25"}, {5, "40"}}) +
           card({{10, "100."}, {10, "30."}, {5, "30"}, {5, "25"}, {5, "40"}, {5, "50"}}) +
           "\n"     // terminator
           "\n" +   // option record: all results
           card({{10, "-2."}});
}

// Shared by the two echo tests whose data sets ask for the summary of the original data.
const std::string kPipeHeading =
    "    PIPE NO. NODE NOS. LENGTH  DIAMETER  ROUGHNESS  MINOR LOSS K  FIXED GRADE";
// The blank at the end belongs to the expected line: the reports are compared character by
// character, so trimming it would fail both tests.
const std::string kFeetLine = "                       (FEET)  (INCHES) ";

TEST(InputEcho, LongLayoutDataSetEchoedAsTheLayoutsGiveIt) {
    auto run = run_input(long_layout_data());
    // The closing -2. record is read and stored by the option phase, but the fixture stops there,
    // so it does not end the run. An exit here would leave a cut report, and comparing that would
    // say little.
    ASSERT_FALSE(run->ended);
    std::string expected = lines({
        "", "", "", "", " FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG", "", "",
        "", " A SUMMARY OF THE ORIGINAL DATA FOLLOWS", "", "",
        " THERE IS A PRV AT JUNCTION  30 FOR LINE   40 SET AT A GRADE OF  150.00",
        "", "", kPipeHeading, kFeetLine,
        "     10      0   10" + rj(11, "100.0") + rj(8, "12.0") + rj(11, "120.0") + rj(12, ".00") +
            rj(13, "200.00"),
        "     20     10   20" + rj(11, "1000.0") + rj(8, "8.0") + rj(11, "100.0") + rj(12, "2.50"),
        "  THERE IS A CHECK VALVE IN LINE NUMBER 20",
        "     25     20   30" + rj(11, "500.0") + rj(8, "8.0") + rj(11, "100.0") + rj(12, ".00"),
        " LINE   25 IS CLOSED",
        "     40     20   30" + rj(11, "300.0") + rj(8, "6.0") + rj(11, "110.0") + rj(12, ".00"),
        "     50     10   30" + rj(11, "200.0") + rj(8, "10.0") + rj(11, "130.0") + rj(12, ".00"),
        " THERE IS A PUMP IN LINE  50 WITH USEFUL POWER =     50.00",
        "", " A SUCCESSFUL GEOMETRIC VERIFICATION HAS BEEN COMPLETED",
        "", "", " JUNCTION NUMBER   DEMAND     ELEVATION   CONNECTING PIPES",
        "        10" + rj(16, ".00") + rj(13, "50.00") + "       10   20   50",
        "        20" + rj(16, "25.00") + rj(13, "40.00") + "       20   25   40",
        "        30" + rj(16, "100.00") + rj(13, "30.00") + "       25   40   50",
        "", "", " OUTPUT SELECTION:  ALL RESULTS ARE OUTPUT EACH PERIOD",
    });
    EXPECT_EQ(run->report, expected);
}

// The tables count from 1 by position, not by the numbers in the records: pipes 10, 20, 25, 40, 50
// are rows 1 to 5 and nodes 10, 20, 30 are rows 1 to 3. Read the indexes below that way.
TEST(InputModel, LongLayoutDataSetFillsTheTables) {
    auto run = run_input(long_layout_data());
    Model& m = run->m();
    expect_model_invariants(m);
    EXPECT_EQ(m.stop_flag, 0);
    EXPECT_EQ(m.junction_count, 3);
    EXPECT_EQ(m.fgn_count, 2);
    EXPECT_EQ(m.fgn_count_less_one, 1);
    EXPECT_EQ(m.first_fgn_pipe, 1);
    // The two columns speak different languages: junction holds a node number (10), pipe holds a
    // row of the pipe table (1, which is pipe 10).
    EXPECT_EQ(m.FgnTable.junction[1], 10);
    EXPECT_EQ(m.FgnTable.pipe[1], 1);
    EXPECT_EQ(m.FgnTable.junction[2], 30);  // the PRV line's second node
    EXPECT_EQ(m.FgnTable.pipe[2], 4);
    // The PRV line: fixed grade node of the PRV's grade at its first end.
    EXPECT_EQ(m.PipeTable.node1[4], 0);
    // The ends in the pipe table are junction rows, so node 30 appears as 3 here, while the fixed
    // grade table above has it as 30. An end of 0 is a fixed grade.
    EXPECT_EQ(m.PipeTable.node2[4], 3);
    // The grade comes from the PRV record and replaces the 999. of the pipe record, which is there
    // to show that it is ignored.
    EXPECT_FLOAT_EQ(m.PipeTable.fixed_grade[4], 150.0f);
    // Carried diameter and roughness, stored in feet.
    EXPECT_FLOAT_EQ(m.PipeTable.diameter[3], 8.0f / 12.0f);
    // Roughness is carried over like the diameter but needs no conversion, so it stays at the 100
    // of the record before.
    EXPECT_FLOAT_EQ(m.PipeTable.roughness[3], 100.0f);
    EXPECT_EQ(m.PipeTable.type_code[2], 1);
    // The 2 in the first column of pipe 25's record closes the pipe.
    EXPECT_EQ(m.PipeTable.closed[3], 1);
    EXPECT_EQ(m.PipeTable.pump_index[5], 1);
    EXPECT_FLOAT_EQ(m.PumpTable.power[1], 50.0f);
    // An exponent of exactly 0 goes with a pump given by its power; the curve pumps tested below
    // must have another value, so the two kinds can be told apart by it.
    EXPECT_EQ(m.PumpTable.exponent[1], 0.0f);
    // Demands are held in cubic feet per second with the sign turned, as flow leaving the node: 25
    // GPM / 448.86 = 0.0557, stored as -0.0557.
    EXPECT_NEAR(m.JunctionTable.demand[2], -25.0f / 448.86f, 1e-7);
    EXPECT_EQ(m.JunctionTable.base_demand[2], m.JunctionTable.demand[2]);
    EXPECT_FLOAT_EQ(m.JunctionTable.elevation[3], 30.0f);
    EXPECT_EQ(m.highest_node_number, 30);
    EXPECT_FLOAT_EQ(m.next_change_code, -2.0f);
    // No record of the data set gives the demand factor, the accuracy or the number of trials, so
    // these three checks pin the values that hold when the fields are blank.
    EXPECT_FLOAT_EQ(m.demand_factor, 1.0f);
    EXPECT_FLOAT_EQ(m.accuracy_limit, 0.005f);
    EXPECT_EQ(m.max_trials, 20);
    // Hazen-Williams by hand: 4.73 * 1000 / (0.6667^4.87 * 100^1.85).
    double d = 8.0 / 12.0;
    double k = 4.73 * 1000.0 / (std::pow(d, 4.87) * std::pow(100.0, 1.85));
    EXPECT_NEAR(m.PipeTable.resistance[2], k, k * 1e-5);
    // Minor loss 0.02517 * 2.5 / D^4; first flow 3.14 D^2.
    EXPECT_NEAR(m.PipeTable.minor_coef[2], 0.02517 * 2.5 / std::pow(d, 4), 1e-5);
    // 3.14 D^2 is four times the pipe's area, so the starting flow matches a velocity of about 4
    // feet per second: 1.396 cubic feet per second for the 8 inch pipe.
    EXPECT_NEAR(m.PipeTable.flow[2], 3.14 * d * d, 1e-5);
}

// The third argument sets lineplot and opens the geometry unit; without it the fixture hands back
// an empty geometry text. The file is written after the PRV has been applied, so pipe 40 starts at
// node 0 here where the report echo has 20. Diameters are back in inches, and the pump's power of
// 50 fills the column that is .00 for the other pipes.
TEST(InputGeometry, GeometryFileFollowsTheInput) {
    auto run = run_input(long_layout_data(), Phases::Options, true);
    std::string expected = lines({
        "    5",
        "    10      0    10" + rj(12, ".00") + rj(9, "12.00") + rj(10, "120.00"),
        "    20     10    20" + rj(12, ".00") + rj(9, "8.00") + rj(10, "100.00"),
        "    25     20    30" + rj(12, ".00") + rj(9, "8.00") + rj(10, "100.00"),
        "    40      0    30" + rj(12, ".00") + rj(9, "6.00") + rj(10, "110.00"),
        "    50     10    30" + rj(12, "50.00") + rj(9, "10.00") + rj(10, "130.00"),
        "   10    50.000", "   20    40.000", "   30    30.000",
        "     -1.00",
    });
    EXPECT_EQ(run->geometry, expected);
}

// A pipe numbered past the four columns of GEOMETRY's pipe number field
// has its number in the record's first six columns, the rest in place;
// five-digit node numbers fill their fields.
TEST(InputGeometry, PipeNumbersPastFourDigitsTakeTheFirstSixColumns) {
    // The first node field has four columns, so 10001 can stand only in the second one, and both
    // pipes have it there. Pipe 9999 is the largest number that still fits four columns and 12345
    // is past it, which puts the two forms side by side.
    const std::string data =
        card({{1, "0"}, {4, "1"}, {5, "2"}, {5, "2"}, {5, "0"}, {5, "0"}, {5, "1"}, {5, "0"},
              {5, "0"}, {10, ""}, {10, ""}, {10, ""}, {5, "0"}, {5, "1"}}) +
        kTitle +
        card({{1, "0"}, {4, "0"}, {5, "10001"}, {10, "100."}, {10, "12."}, {10, "120."},
              {10, ""}, {10, ""}, {10, "200."}, {10, "9999"}}) +
        card({{1, "0"}, {4, "9000"}, {5, "10001"}, {10, "100."}, {10, "8."}, {10, "100."},
              {10, ""}, {10, ""}, {10, ""}, {10, "12345"}}) +
        card({{10, "1."}, {10, "50."}, {5, "9000"}}) + card({{10, "1."}, {10, "40."}, {5, "10001"}}) +
        "\n\n" + card({{10, "-2."}});
    auto run = run_input(data, Phases::Options, true);
    // Node 9000 leads the junction lines although the first pipe record names 10001. The
    // five-digit number fills its field and starts in the first column without moving the
    // elevation.
    EXPECT_EQ(run->geometry, lines({
                                 "    2",
                                 "  9999      0 10001" + rj(12, ".00") + rj(9, "12.00") + rj(10, "120.00"),
                                 " 12345   9000 10001" + rj(12, ".00") + rj(9, "8.00") + rj(10, "100.00"),
                                 " 9000    50.000", "10001    40.000",
                                 "     -1.00",
                             }));
}

// Short layout, GPM, junctions numbered by record position: reservoir
// pipes whose grade records push the next pipe down, a curve pump.
std::string short_layout_data() {
    // In this layout the type code and nodes close the record, and a pipe with an end at 0 is
    // followed by a record with its grade. The -1. in the pump field of pipe 3 likewise calls for
    // a record of three head and flow pairs. Pipe 4 leaves diameter and roughness blank and takes
    // 10 and 100 from pipe 3. These extra records do not count towards the four pipes.
    return card({{1, "0"}, {4, "1"}, {5, "4"}, {5, "3"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"},
                 {5, "0"}, {10, ""}, {10, ""}, {10, ""}, {5, "1"}, {5, "0"}}) +
           kTitle +
           card({{10, "1000."}, {10, "12."}, {10, "120."}, {10, ""}, {10, ""}, {20, ""},
                 {1, "0"}, {4, "1"}, {5, "0"}}) +
           card({{10, "100."}}) +
           card({{10, "500."}, {10, ""}, {10, ""}, {10, ""}, {10, ""}, {20, ""}, {1, "0"},
                 {4, "1"}, {5, "2"}}) +
           card({{10, "800."}, {10, "10."}, {10, "100."}, {10, "1."}, {10, "-1."}, {20, ""},
                 {1, "0"}, {4, "2"}, {5, "3"}}) +
           card({{10, "100."}, {10, "0."}, {10, "90."}, {10, "500."}, {10, "70."},
                 {10, "1000."}}) +
           card({{10, "10."}, {10, ""}, {10, ""}, {10, ""}, {10, ""}, {20, ""}, {1, "0"},
                 {4, "3"}, {5, "0"}}) +
           card({{10, "80."}}) +
           card({{10, "10."}, {10, "10."}}) + card({{10, "20."}, {10, "20."}}) +
           card({{10, ""}, {10, "5."}, {5, "77"}}) +  // number ignored: node 3
           "\n\n" + card({{10, "-1."}});
}

// With numbering and verification off, pipes are echoed as 1 to 4 and no verification line
// appears. The third junction is echoed as 3 although its record says 77, and its blank demand as
// .00.
TEST(InputEcho, ShortLayoutDataSetEchoedAsTheLayoutsGiveIt) {
    auto run = run_input(short_layout_data());
    ASSERT_FALSE(run->ended);
    std::string expected = lines({
        "", "", "", "", " FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG", "", "",
        "", " A SUMMARY OF THE ORIGINAL DATA FOLLOWS", "", "",
        "", "", kPipeHeading, kFeetLine,
        "      1      1    0" + rj(11, "1000.0") + rj(8, "12.0") + rj(11, "120.0") + rj(12, ".00") +
            rj(13, "100.00"),
        "      2      1    2" + rj(11, "500.0") + rj(8, "12.0") + rj(11, "120.0") + rj(12, ".00"),
        "      3      2    3" + rj(11, "800.0") + rj(8, "10.0") + rj(11, "100.0") + rj(12, "1.00"),
        " LINE   3 PUMP DATA (HEAD-FLOW): 100.0        .0  90.0     500.0  70.0    1000.0",
        "      4      3    0" + rj(11, "10.0") + rj(8, "10.0") + rj(11, "100.0") + rj(12, ".00") +
            rj(13, "80.00"),
        "", "", " JUNCTION NUMBER   DEMAND     ELEVATION   CONNECTING PIPES",
        "         1" + rj(16, "10.00") + rj(13, "10.00") + "        1    2",
        "         2" + rj(16, "20.00") + rj(13, "20.00") + "        2    3",
        "         3" + rj(16, ".00") + rj(13, "5.00") + "        3    4",
        "", "", " OUTPUT SELECTION:  ALL RESULTS ARE OUTPUT EACH PERIOD",
    });
    EXPECT_EQ(run->report, expected);
    Model& m = run->m();
    expect_model_invariants(m);
    // The grade is stored in the row of the pipe it follows, so the two reservoirs land in rows 1
    // and 4 with nothing to do with the order of the grade records.
    EXPECT_FLOAT_EQ(m.PipeTable.fixed_grade[1], 100.0f);
    EXPECT_FLOAT_EQ(m.PipeTable.fixed_grade[4], 80.0f);
    // This shows that the grade and pump records were stepped over: counting physical records
    // instead, row 4 would be the 800 foot pipe.
    EXPECT_FLOAT_EQ(m.PipeTable.length[4], 10.0f);
    EXPECT_EQ(m.PipeTable.type_code[3], 1);  // a curve pump acts as a check valve
    EXPECT_FLOAT_EQ(m.next_change_code, -1.0f);
}

// The pump of the three points (100, 0), (90, 500), (70, 1000) in GPM.
TEST(InputPump, CurveThroughTheSecondAndThirdPoints) {
    // The pump table is complete once the pipe records are read, so the later phases are left out.
    auto run = run_input(short_layout_data(), Phases::Pipes);
    const Model& m = run->m();
    const auto& t = m.PumpTable;
    // With H = 100 - c Q^n through both points, the head drops are 10 and 30 and the flows are in
    // the ratio 2, so 2^n = 3.
    double n = std::log(3.0) / std::log(2.0);  // 1.585
    EXPECT_NEAR(t.exponent[1], n, 1e-5);
    double q2 = 500.0 / 448.86, q3 = 1000.0 / 448.86;
    // These two checks use the stored coefficient and exponent together, so a pair that does not
    // fit each other fails even if either alone looks close. The flows are in cubic feet per
    // second, about 1.114 and 2.228.
    EXPECT_NEAR(100.0 - t.coef[1] * std::pow(q2, t.exponent[1]), 90.0, 1e-3);
    EXPECT_NEAR(100.0 - t.coef[1] * std::pow(q3, t.exponent[1]), 70.0, 1e-3);
    EXPECT_NEAR(t.coef[1], 10.0 / std::pow(q2, n), 1e-3);
    // The third point, the largest flow given, is also the limit kept for the pump.
    EXPECT_NEAR(t.max_flow[1], q3, 1e-6);
    EXPECT_FLOAT_EQ(t.shutoff_head[1], 100.0f);
    EXPECT_FLOAT_EQ(t.power[1], 0.0f);  // Q1
    // The tangent at the third point meets the curve there.
    double slope = -n * (10.0 / std::pow(q2, n)) * std::pow(q3, n - 1.0);
    EXPECT_NEAR(t.slope[1], slope, 1e-3);
    EXPECT_NEAR(t.intercept[1] + t.slope[1] * q3, 70.0, 1e-3);
    EXPECT_EQ(m.stop_flag, 0);
}

// One pipe from a reservoir at grade 50 to node 1, with the pump field and the record after it
// supplied by the caller. The points text must carry its own newline. No junction records follow,
// so callers have to stop the input after the pipe phase.
std::string single_pump_data(const char* field, const char* points_card) {
    return card({{1, "0"}, {4, "1"}, {5, "1"}, {5, "1"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"},
                 {5, "0"}, {10, ""}, {10, ""}, {10, ""}, {5, "0"}, {5, "0"}}) +
           kTitle +
           card({{1, "0"}, {4, "0"}, {5, "1"}, {10, "100."}, {10, "12."}, {10, "120."},
                 {10, ""}, {10, field}, {10, "50."}}) +
           points_card;
}

// A pump field of -2. asks for a constant power instead of a curve: the mean of head times flow
// over the three points. That is (0 + 45000 + 70000) / 3 GPM feet, divided by 448.86 and by 8.814,
// or 9.69.
TEST(InputPump, PowerFromThreePoints) {
    auto run = run_input(
        single_pump_data("-2.", "     100.0       0.0      90.0     500.0      70.0    1000.0\n"),
        Phases::Pipes);
    const Model& m = run->m();
    EXPECT_NEAR(m.PumpTable.power[1], 115000.0 / (8.814 * 3 * 448.86), 1e-4);  // 9.69 hp
    EXPECT_EQ(m.PumpTable.exponent[1], 0.0f);
    // Unlike a curve pump, which sets the type code to 1, a power pump leaves it as read.
    EXPECT_EQ(m.PipeTable.type_code[1], 0);
    EXPECT_NE(run->report.find("\n THERE IS A PUMP IN LINE   1 WITH USEFUL POWER =      9.69\n"),
              std::string::npos)
        << run->report;
}

// Points that do not describe a falling curve, or for which the curve is
// undefined, are reported and leave only finite values in the table.
TEST(InputPump, UnsuitablePointsAreReportedOnce) {
    // The exponent is log((H1 - H3) / (H1 - H2)) / log(Q3 / Q2). The rows make the first
    // logarithm's argument negative (H2 above H1), divide by zero (H1 = H2, Q2 = 0, or Q2 = Q3
    // where log 1 = 0), take the logarithm of zero (Q3 = 0), or give log 1 / log 2 = 0.
    const char* cases[] = {
        "     100.0       0.0     110.0     500.0      70.0    1000.0\n",  // H2 > H1
        "     100.0       0.0     100.0     500.0      70.0    1000.0\n",  // H1 = H2
        "     100.0       0.0      90.0     500.0      70.0     500.0\n",  // Q2 = Q3
        "     100.0       0.0      90.0       0.0      70.0    1000.0\n",  // Q2 = 0
        "     100.0       0.0      90.0     500.0      70.0       0.0\n",  // Q3 = 0
        "     100.0       0.0      90.0     500.0      90.0    1000.0\n",  // n = 0
    };
    for (const char* points : cases) {
        auto run = run_input(single_pump_data("-1.", points), Phases::Pipes);
        const Model& m = run->m();
        const std::string msg = " PUMP DATA FOR LINE   1 IS NOT SUITABLE FOR NORMAL RUNS\n";
        auto at = run->report.find(msg);
        EXPECT_NE(at, std::string::npos) << points;
        // The second search starts one character past the first hit, so it finds only a repeated
        // message.
        EXPECT_EQ(run->report.find(msg, at + 1), std::string::npos) << points;
        EXPECT_EQ(m.stop_flag, 1);
        const auto& t = m.PumpTable;
        // An infinity or NaN left here would spread through later arithmetic without a message, so
        // the values are checked even though the data set is already marked as in error.
        for (float v : {t.power[1], t.exponent[1], t.coef[1], t.shutoff_head[1], t.max_flow[1],
                        t.slope[1], t.intercept[1]})
            EXPECT_TRUE(std::isfinite(v)) << points;
        EXPECT_NE(t.exponent[1], 0.0f) << points;  // still a curve pump
    }
}

// A curve of five points (GPM): the three of the pump data record, a count
// of 2 in columns 61-70 and a record of the further points. It is followed
// from point to point, its shut-off head where its first segment (not
// starting at zero flow) meets zero flow, and echoed with its further
// points; points whose flows do not rise, whose heads rise, or a count that
// is no whole number are not suitable.
TEST(InputPump, CurveOfFurtherPointsIsFollowedFromPointToPoint) {
    const std::string first = "      98.0     100.0      96.0     300.0      90.0     500.0";
    auto run = run_input(single_pump_data("-1.", (first + "      2.00\n      80.0     700.0      60.0     900.0\n").c_str()),
                         Phases::Pipes);
    const Model& m = run->m();
    EXPECT_EQ(m.stop_flag, 0) << run->report;
    const auto& t = m.PumpTable;
    ASSERT_EQ(t.curve_points[1], 5);
    EXPECT_FLOAT_EQ(t.shutoff_head[1], 99.0f);  // 98 + 2 * 100/200
    EXPECT_NEAR(t.max_flow[1] * 448.86, 900.0, 1e-3);
    EXPECT_EQ(m.PipeTable.type_code[1], 1);
    EXPECT_NE(run->report.find("\n LINE   1 PUMP DATA (HEAD-FLOW):  98.0     100.0  96.0     300.0  90.0     500.0\n"
                               " LINE   1 FURTHER POINTS:         80.0     700.0  60.0     900.0\n"),
              std::string::npos)
        << run->report;
    const char* unsuitable[] = {
        "      2.00\n      80.0     400.0      60.0     900.0\n",  // flows fall from 500 to 400
        "      2.00\n      95.0     700.0      60.0     900.0\n",  // head rises from 90 to 95
        "      1.50\n      80.0     700.0\n",                      // no whole number of points
    };
    for (const char* further : unsuitable) {
        auto bad = run_input(single_pump_data("-1.", (first + further).c_str()), Phases::Pipes);
        EXPECT_EQ(bad->m().stop_flag, 1) << further;
        EXPECT_NE(bad->report.find(" PUMP DATA FOR LINE   1 IS NOT SUITABLE FOR NORMAL RUNS"), std::string::npos)
            << further;
    }
}

// EPS data set, no summary (echo level positive): selection lists of
// twenty-one pipes and two junctions, tanks starting full and empty, a
// fixed demand and a switch with its second grade blank.
std::string eps_data() {
    // The 21 pipes do not fit one record of sixteen five-column fields, so they go on in a second
    // with five. The numbers run 1, 2, 3, 1, ... because there are just three pipes and a list may
    // repeat them.
    std::string selected1, selected2;
    for (int k = 1; k <= 16; ++k) selected1 += rj(5, std::to_string((k - 1) % 3 + 1));
    for (int k = 17; k <= 21; ++k) selected2 += rj(5, std::to_string((k - 1) % 3 + 1));
    // The counts steer the reading, so the order of records is fixed: the option record announces
    // 21 pipes and 2 junctions, whose lists follow; the EPS record then announces two tanks, one
    // fixed demand and one switch. Pipe 1's grade of 120 equals its tank's maximum and pipe 3's
    // 100 equals its tank's minimum, which sets up a full and an empty tank.
    return card({{1, "1"}, {4, "0"}, {5, "3"}, {5, "2"}, {5, "0"}, {5, "0"}, {5, "1"}, {5, "0"},
                 {5, "0"}, {10, ""}, {10, ""}, {10, ""}, {5, "0"}, {5, "0"}}) +
           kTitle +
           card({{1, "0"}, {4, "0"}, {5, "1"}, {10, "100."}, {10, "12."}, {10, "120."},
                 {10, ""}, {10, ""}, {10, "120."}}) +
           card({{1, "0"}, {4, "1"}, {5, "2"}, {10, "100."}, {10, "12."}, {10, "120."}}) +
           card({{1, "0"}, {4, "2"}, {5, "0"}, {10, "100."}, {10, "12."}, {10, "120."},
                 {10, ""}, {10, ""}, {10, "100."}}) +
           card({{10, "1."}, {10, "10."}, {5, "1"}}) + card({{10, "1."}, {10, "10."}, {5, "2"}}) +
           "\n" + card({{5, "1"}, {5, "5"}, {5, "21"}, {5, "2"}}) + selected1 + "\n" +
           selected2 + "\n" + card({{5, "1"}, {5, "2"}}) +
           card({{10, "24."}, {10, "1."}, {5, "2"}, {5, "1"}, {5, "1"}}) +
           card({{5, "1"}, {10, "120."}, {10, "90."}, {10, "50."}, {10, "0."}}) +
           card({{5, "3"}, {10, "150."}, {10, "100."}, {10, "40."}, {10, "0."}}) +
           card({{5, "2"}}) + card({{5, "2"}, {5, "1"}, {5, "2"}, {10, "105."}}) +
           card({{10, "-1."}});
}

TEST(InputEcho, EpsOptionRecordsEchoedAsTheLayoutsGiveIt) {
    auto run = run_input(eps_data());
    ASSERT_FALSE(run->ended) << run->report;
    // The report puts twenty pipes on a line, so the twenty-first gets a line of its own with the
    // heading repeated. This break is unrelated to the one after sixteen in the input.
    std::string twenty;
    for (int k = 1; k <= 20; ++k) twenty += rj(4, std::to_string((k - 1) % 3 + 1));
    std::string expected = lines({
        "", "", "", "", " FLOWRATE IS EXPRESSED IN CFS AND PRESSURE IN PSIG", "", "",
        "", " OUTPUT SELECTION:  THE FOLLOWING RESULTS ARE OUTPUT",
        " RESULTS ARE OUTPUT FOR ALL PIPES WITH PUMPS  -  CLOSED PIPES ARE NOTED",
        " RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :" + twenty,
        " RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :   3",
        " RESULTS ARE OUTPUT FOR THE FOLLOWING JUNCTION NODES :   1   2",
        "    5 VALUES ARE OUTPUT FOR MAXIMUM AND MINIMUM PRESSURES ",
        "", " AN EPS WILL BE CARRIED OUT FOR  24.000 HOURS USING A PERIOD OF   1.000 HOURS", "",
        "", " THE SYSTEM CONTAINS  2 VARIABLE HEAD TANKS - TANK DATA IS SUMMARIZED BELOW",
        " TANK NO.  CONNECTING PIPE  MAXIMUM ELEVATION  MINIMUM ELEVATION  TANK DIAMETER",
        "       1           1" + rj(19, "120.00") + rj(20, "90.00") + rj(14, "50.00"),
        "       2           3" + rj(19, "150.00") + rj(20, "100.00") + rj(14, "40.00"),
        "", " DEMANDS AT THE FOLLOWING JUNCTION NODES ARE FIXED FOR THE EPS:   2",
        "", " - STATUS OF PIPE   2 IS CHANGED BY GRADES =  105.0AND  105.0 AT NODE   1",
    });
    EXPECT_EQ(run->report, expected);
    const Model& m = run->m();
    EXPECT_EQ(m.selected_pipe_count, 21);
    // Entry 21 is the fifth on the second list record, (21 - 1) % 3 + 1 = 3, and proves that the
    // list was read past the record break.
    EXPECT_EQ(m.SelectedPipeList[21], 3);
    EXPECT_EQ(m.SelectedJunctionList[2], 2);
    EXPECT_FLOAT_EQ(m.eps_duration, 24.0f);
    EXPECT_FLOAT_EQ(m.eps_period, 1.0f);
    // A tank at its maximum starts full, one at its minimum empty; both cut off.
    EXPECT_EQ(m.TankTable.status[1], 1);
    EXPECT_EQ(m.TankTable.status[2], 2);
    EXPECT_EQ(m.PipeTable.closed[1], 1);
    EXPECT_EQ(m.PipeTable.closed[3], 1);
    EXPECT_EQ(m.PipeTable.closed[2], 0);
    // The blank second grade takes the value of the first, and the switch starts out from that
    // same 105.
    EXPECT_FLOAT_EQ(m.SwitchTable.value2[1], 105.0f);
    EXPECT_FLOAT_EQ(m.SwitchTable.current_value[1], 105.0f);
    EXPECT_EQ(m.FixedDemandList[1], 2);
    EXPECT_EQ(m.stop_flag, 0);
}

// Node fields by the control record's code in column 2: blank, the pipe
// records as ever (first node in columns 2-5, at most 9,999); W, both
// nodes in five columns, in the long layout (columns 2-6 and 7-11, every
// field after them one column to the right, the pipe number in 72-80) and
// in the short one (type code in column 70, nodes in 71-75 and 76-80). A
// reservoir pipe to node A, then pipes on to B; the last pipe runs from A
// to B. The echo keeps five-digit node numbers apart.
TEST(InputWideNodes, NodeFieldsFollowTheControlRecordsCode) {
    auto control = [](bool wide, const char* layout, int pipes) {
        // Both forms spend five columns on this part, so the counts after it stay in place. The
        // newline is taken off so that the next card continues the same record. Pipe numbers are
        // asked for with the long layout only, since the short one has no field for them.
        std::string units = wide ? card({{1, "0"}, {1, "W"}, {3, "1"}}) : card({{1, "0"}, {4, "1"}});
        units.pop_back();
        const std::string count = std::to_string(pipes);
        return units +
               card({{5, count}, {5, count}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"}, {5, "0"},
                     {10, ""}, {10, ""}, {10, ""}, {5, layout}, {5, *layout == '1' ? "0" : "1"}}) +
               kTitle;
    };
    auto junction = [](const std::string& number) {
        return card({{10, "5."}, {10, "50."}, {5, number}});
    };
    const std::string end = "\n\n" + card({{10, "-2."}});
    // The first node goes into a four-column field and card() does not cut text that is too long:
    // a value of a above 9999 would push the rest of the record to the right.
    auto narrow_long = [&](const std::string& a, const std::string& b) {
        return control(false, "0", 2) +
               card({{1, "0"}, {4, "0"}, {5, a}, {10, "100."}, {10, "12."}, {10, "120."},
                     {10, ""}, {10, ""}, {10, "200."}, {10, "7"}}) +
               card({{1, "0"}, {4, a}, {5, b}, {10, "1000."}, {10, "8."}, {10, "100."}, {10, ""},
                     {10, ""}, {10, ""}, {10, "8"}}) +
               junction(a) + junction(b) + end;
    };
    // The wider first node costs one column, which the pipe number gives up: 1 + 5 + 5 + 60 + 9 =
    // 80, so the record still ends in column 80.
    auto wide_long = [&](const std::string& a, const std::string& b) {
        return control(true, "0", 2) +
               card({{1, "0"}, {5, "0"}, {5, a}, {10, "100."}, {10, "12."}, {10, "120."},
                     {10, ""}, {10, ""}, {10, "200."}, {9, "7"}}) +
               card({{1, "0"}, {5, a}, {5, b}, {10, "1000."}, {10, "8."}, {10, "100."}, {10, ""},
                     {10, ""}, {10, ""}, {9, "8"}}) +
               junction(a) + junction(b) + end;
    };
    // The short layout numbers the junctions by the position of their
    // records: a chain 1, 2, ... n, whose last pipe is n-1 to n.
    auto wide_short_chain = [&](int n) {
        // The filler is 19 wide rather than 20, so that the type code falls in column 70 and the
        // two nodes fill 71 to 80.
        auto pipe = [](const char* length, int a, int b) {
            return card({{10, length}, {10, "8."}, {10, "100."}, {10, ""}, {10, ""}, {19, ""},
                         {1, "0"}, {5, std::to_string(a)}, {5, std::to_string(b)}});
        };
        // The first pipe comes from node 0 and so needs its grade record straight after it. With
        // the n - 1 links that follow there are n pipes for n junctions, matching the single count
        // that control() writes for both.
        std::string data = control(true, "1", n) + pipe("100.", 0, 1) + card({{10, "200."}});
        for (int k = 1; k < n; ++k) data += pipe("1000.", k, k + 1);
        for (int k = 1; k <= n; ++k) data += junction("");
        return data + end;
    };
    const struct {
        const char* name;
        std::string data;
        bool wide;
        int a, b, number;
        const char* echo;  // the start of the last pipe's echo line
    } cases[] = {
        {"blank code, first node 9999, second 99999", narrow_long("9999", "99999"), false, 9999,
         99999, 8, "      8   9999 99999"},
        {"W, long layout, small numbers", wide_long("1", "2"), true, 1, 2, 8, "      8      1    2"},
        {"W, long layout, first node 99999", wide_long("99999", "10000"), true, 99999, 10000, 8,
         "      8   99999 10000"},
        {"W, short layout, 10001 junctions", wide_short_chain(10001), true, 10000, 10001, 10001,
         "   10001   10000 10001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = run_input(c.data);
        ASSERT_FALSE(run->ended) << run->report;
        Model& m = run->m();
        expect_model_invariants(m);
        // The report of the 10001 junction case is very long, so a failure prints only its
        // beginning.
        EXPECT_EQ(m.stop_flag, 0) << run->report.substr(0, 2000);
        EXPECT_EQ(m.wide_nodes, c.wide);
        // The unit code must come out the same from its three-column field after the W as from the
        // usual four columns.
        EXPECT_EQ(m.unit_code, 1);
        const int last = m.pipe_count;
        EXPECT_EQ(m.PipeTable.number[last], c.number);
        // The ends are junction rows, whose order need not follow the node numbers, so the
        // comparison goes through the junction table back to the number in the record.
        EXPECT_EQ(m.JunctionTable.number[m.PipeTable.node1[last]], c.a);
        EXPECT_EQ(m.JunctionTable.number[m.PipeTable.node2[last]], c.b);
        EXPECT_EQ(m.PipeTable.node1[1], 0);
        EXPECT_FLOAT_EQ(m.PipeTable.fixed_grade[1], 200.0f);
        EXPECT_FLOAT_EQ(m.PipeTable.length[last], 1000.0f);
        EXPECT_FLOAT_EQ(m.PipeTable.diameter[last], 8.0f / 12.0f);
        EXPECT_FLOAT_EQ(m.PipeTable.roughness[last], 100.0f);
        // The newline put in front ties the match to the start of a line, even the first. The
        // length in its eleven columns follows directly, so a node number that ran over its field
        // would break the match.
        EXPECT_NE(("\n" + run->report).find(std::string("\n") + c.echo + "     1000.0"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace hydran::testing
