// The trial iteration on whole networks. Solutions are checked without the
// solver's own arithmetic: continuity at every junction, grades that agree
// across every open pipe (which closes every loop and pseudo-loop), valve
// states that agree with the grades, and the flows of an independent
// Newton iteration on the junction grades in double precision. Report and
// console lines are compared with the layouts as printed (the console
// takes the first character of a line as carriage control).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "network_fixture.h"
#include "network/format_limits.h"
#include "solver/assembly.h"
#include "solver/klu_solve.h"
#include "solver/linear_solve.h"
#include "solver/solver.h"
#include "topology/topology.h"
#include "tests/support/read_text.h"

using namespace hydran;
using fixture::Law;
using fixture::Net;
using fixture::PipeSpec;

namespace {

using hydran::testing::read_text;

bool has_line(const std::string& text, const std::string& line) {
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        if (l == line) return true;
    return false;
}

int count_lines_starting(const std::string& text, const std::string& start) {
    std::istringstream s(text);
    int n = 0;
    for (std::string l; std::getline(s, l);)
        if (l.rfind(start, 0) == 0) ++n;
    return n;
}

// One solution of a network with its report and console captured.
struct Solution {
    std::unique_ptr<Model> m = fixture::new_model();
    std::unique_ptr<SolverWork, void (*)(SolverWork*)> w = make_solver_work();
    std::optional<RunEnd::Kind> ending;
    std::string report, console;

    explicit Solution(const Net& net, bool loop_rows = true) { fixture::build(*m, net, loop_rows); }

    void solve() {
        static int serial = 0;
        // Tests run as separate processes side by side: the process id
        // keeps their files apart.
        std::string base = ::testing::TempDir() + "solver_test_" + std::to_string(getpid()) + "_" +
                           std::to_string(++serial);
        FileUnits io;
        std::FILE* con = std::fopen((base + ".con").c_str(), "w");
        io.set_console(stdin, con);
        io.open_output(UNIT_REPORT, base + ".rep");
        update_pseudo_loop_constants(*m, *w);
        try {
            run_trials(*m, io, *w);
        } catch (const RunEnd& e) {
            ending = e.kind;
        }
        io.close_all();
        std::fclose(con);
        report = read_text(base + ".rep");
        console = read_text(base + ".con");
        std::remove((base + ".rep").c_str());
        std::remove((base + ".con").c_str());
    }
    float flow(int p) const { return m->PipeTable.closed[p] ? 0.0f : m->PipeTable.flow[p]; }
};

// ---------------------------------------------------------------------
// Checks of a solved network.

void expect_continuity(const Solution& s, double tol) {
    const Model& m = *s.m;
    for (int j = 1; j <= m.junction_count; ++j) {
        double out = 0.0;
        for (int e = m.JunctionTable.first_link[j]; e < m.JunctionTable.first_link[j + 1]; ++e) {
            int entry = m.IncidenceList[e];
            out += (entry > 0 ? 1 : -1) * double(s.flow(std::abs(entry)));
        }
        EXPECT_NEAR(out, m.JunctionTable.demand[j], tol) << "junction " << m.JunctionTable.number[j];
    }
}

// Grades from the fixed grade nodes through the open pipes; then every open
// pipe must lose between its ends what its law says, and every closed valve
// must face a grade that would not open it.
void expect_grades_consistent(const Solution& s, double tol) {
    const Model& m = *s.m;
    fixture::Law64 law{m};
    std::vector<double> grade(m.junction_count + 1, 0.0);
    std::vector<int> known(m.junction_count + 1, 0);
    auto open = [&](int p) { return m.PipeTable.closed[p] == 0; };
    for (int p = 1; p <= m.pipe_count; ++p) {
        int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
        if (!open(p) || (a != 0 && b != 0) || known[a + b]) continue;
        double h = law.signed_head_loss(p, m.PipeTable.flow[p]);
        grade[a + b] = a == 0 ? m.PipeTable.fixed_grade[p] - h : m.PipeTable.fixed_grade[p] + h;
        known[a + b] = 1;
    }
    for (bool more = true; more;) {
        more = false;
        for (int p = 1; p <= m.pipe_count; ++p) {
            int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
            if (!open(p) || a == 0 || b == 0 || known[a] == known[b]) continue;
            double h = law.signed_head_loss(p, m.PipeTable.flow[p]);
            if (known[a]) grade[b] = grade[a] - h, known[b] = 1;
            else grade[a] = grade[b] + h, known[a] = 1;
            more = true;
        }
    }
    auto end_grade = [&](int p, int node) {
        return node == 0 ? double(m.PipeTable.fixed_grade[p]) : grade[node];
    };
    for (int j = 1; j <= m.junction_count; ++j) EXPECT_TRUE(known[j]) << "junction " << j;
    for (int p = 1; p <= m.pipe_count; ++p) {
        double dh = end_grade(p, m.PipeTable.node1[p]) - end_grade(p, m.PipeTable.node2[p]);
        int k = m.PipeTable.pump_index[p];
        if (open(p)) {
            EXPECT_NEAR(dh, law.signed_head_loss(p, m.PipeTable.flow[p]), tol) << "pipe " << p;
            if (m.PipeTable.type_code[p] == 1) {
                EXPECT_GE(m.PipeTable.flow[p], 0.0f) << "pipe " << p;
            }
        } else if (m.PipeTable.type_code[p] == 1) {
            double lift = k ? double(m.PumpTable.shutoff_head[k]) : 0.0;
            EXPECT_LE(dh + lift, tol) << "closed valve in pipe " << p << " should open";
        }
    }
}

// Flows of the independent solution, closed lines closed as given.
void expect_reference_flows(const Solution& s, const Net& net) {
    const Model& m = *s.m;
    std::vector<int> closed_line(m.pipe_count + 1, 0);
    for (int p = 1; p <= m.pipe_count; ++p) closed_line[p] = net.pipes[p - 1].type >= 2;
    fixture::Reference ref = fixture::solve_reference(m, closed_line);
    double diff = 0.0, total = 0.0;
    for (int p = 1; p <= m.pipe_count; ++p) {
        diff += std::fabs(s.flow(p) - ref.flow[p]);
        total += std::fabs(ref.flow[p]);
        EXPECT_EQ(m.PipeTable.closed[p] == 1, ref.flow[p] == 0.0 && m.PipeTable.type_code[p] != 0)
            << "state of pipe " << p;
    }
    EXPECT_LT(diff / total, net.accuracy) << "flows differ from the node-grade solution";
}

// ---------------------------------------------------------------------
// The networks.

// 3 x 3 grid of junctions 1..9, reservoirs at junctions 1 and 9.
Net grid(const std::string& name, fixture::Units u, Law law, float length, float d, float rough,
         float g1, float g9, float withdrawal) {
    Net net;
    net.name = name;
    net.units = u;
    net.law = law;
    net.pipes.push_back({0, 1, length, d * 1.5f, rough, 0.0f, g1});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int n = r * 3 + c + 1;
            if (c < 2) net.pipes.push_back({n, n + 1, length, d, rough, 0.5f});
            if (r < 2) net.pipes.push_back({n, n + 3, length * 1.2f, d * 0.9f, rough});
        }
    net.pipes.push_back({9, 0, length, d * 1.5f, rough, 0.0f, g9});
    for (int n = 2; n <= 8; ++n) net.withdrawals.push_back({n, withdrawal * (1.0f + 0.1f * n)});
    return net;
}

std::vector<Net> network_table() {
    using fixture::Units;
    std::vector<Net> nets;
    Net tree{"tree, US Hazen-Williams"};
    tree.pipes = {{0, 1, 1000, 1.0f, 120, 0, 200}, {1, 2, 800, 0.8f, 120},
                  {2, 3, 600, 0.5f, 110}, {2, 4, 700, 0.6f, 110}, {1, 5, 500, 0.5f, 100}};
    tree.withdrawals = {{3, 0.8f}, {4, 1.0f}, {5, 0.5f}, {2, 0.3f}};
    nets.push_back(tree);

    nets.push_back(grid("grid, two reservoirs, US Hazen-Williams", Units::US, Law::HazenWilliams,
                        1000, 0.667f, 110, 250, 240, 0.4f));
    nets.push_back(grid("grid, two reservoirs, SI Hazen-Williams", Units::SI, Law::HazenWilliams,
                        300, 0.2f, 110, 80, 76, 0.01f));
    nets.push_back(grid("grid, two reservoirs, SI Darcy-Weisbach", Units::SI, Law::DarcyWeisbach,
                        300, 0.2f, 0.1f, 80, 76, 0.01f));
    nets.push_back(grid("grid, two reservoirs, US Darcy-Weisbach", Units::US, Law::DarcyWeisbach,
                        1000, 0.667f, 0.5f, 250, 240, 0.4f));

    Net closed = grid("grid with a closed line in a loop", Units::US, Law::HazenWilliams, 1000,
                      0.667f, 110, 250, 240, 0.4f);
    for (auto& p : closed.pipes)
        if (p.n1 == 5 && p.n2 == 6) p.type = 2;
    nets.push_back(closed);

    Net power{"power pump lifting to a higher reservoir, US"};
    power.pipes = {{0, 1, 100, 1.0f, 120, 0, 100, 1}, {1, 2, 1000, 0.8f, 110},
                   {2, 3, 1000, 0.8f, 110},          {1, 3, 1200, 0.6f, 110},
                   {3, 0, 800, 0.8f, 120, 0, 150}};
    power.pumps = {{30.0f}};
    power.withdrawals = {{2, 1.0f}, {3, 0.5f}};
    nets.push_back(power);

    // The first trials push the pump backwards; it keeps running at half
    // its previous flow until the iteration settles on its small flow.
    Net weak{"weak power pump against a much higher reservoir"};
    weak.pipes = {{0, 1, 100, 1.0f, 120, 0, 100, 1}, {1, 2, 1000, 0.8f, 110},
                  {2, 0, 800, 0.8f, 120, 0, 200}};
    weak.pumps = {{1.0f}};
    nets.push_back(weak);

    Net curve{"curve pump lifting to a tank, SI"};
    curve.units = Units::SI;
    curve.pipes = {{0, 1, 50, 0.3f, 120, 0, 10, 1}, {1, 2, 400, 0.25f, 110},
                   {2, 3, 400, 0.25f, 110},         {1, 3, 500, 0.2f, 110},
                   {3, 0, 300, 0.3f, 120, 0, 40}};
    curve.pumps = {{0, 50, 0, 45, 0.05f, 35, 0.1f}};
    curve.withdrawals = {{2, 0.02f}, {3, 0.01f}};
    nets.push_back(curve);

    Net valve{"check valve that closes"};
    valve.pipes = {{0, 1, 1000, 1.0f, 120, 0, 200}, {1, 2, 800, 0.8f, 110},
                   {2, 3, 800, 0.8f, 110},          {1, 3, 1000, 0.6f, 110},
                   {0, 3, 500, 0.5f, 120, 0, 150, 0, 1}};
    valve.withdrawals = {{2, 1.0f}, {3, 1.5f}};
    nets.push_back(valve);

    Net pump_stops{"curve pump that cannot lift"};
    pump_stops.pipes = {{0, 1, 1000, 1.0f, 120, 0, 200}, {1, 2, 800, 0.8f, 110},
                        {2, 3, 800, 0.8f, 110},          {1, 3, 1000, 0.6f, 110},
                        {0, 2, 100, 0.5f, 120, 0, 100, 1}};
    pump_stops.pumps = {{0, 30, 0, 25, 1.0f, 15, 2.0f}};
    pump_stops.withdrawals = {{2, 1.0f}, {3, 1.5f}};
    nets.push_back(pump_stops);

    Net prv{"PRV zone joined by a closed line"};
    prv.pipes = {{0, 1, 1000, 1.0f, 120, 0, 300}, {1, 2, 800, 0.8f, 110},
                 {2, 3, 800, 0.8f, 110},          {1, 3, 1000, 0.6f, 110},
                 {3, 4, 200, 0.667f, 120, 0, 220, 0, 0, true},
                 {4, 5, 700, 0.5f, 110},          {5, 6, 700, 0.5f, 110},
                 {4, 6, 900, 0.5f, 110},          {2, 5, 500, 0.5f, 110, 0, 0, 0, 2}};
    prv.withdrawals = {{2, 0.5f}, {5, 1.0f}, {6, 1.0f}};
    nets.push_back(prv);
    return nets;
}

Net network_named(const std::string& name) {
    for (const Net& net : network_table())
        if (net.name == name) return net;
    ADD_FAILURE() << "no network " << name;
    return {};
}

TEST(Trials, NetworksAgreeWithAnIndependentNodeGradeSolution) {
    for (const Net& net : network_table()) {
        SCOPED_TRACE(net.name);
        Solution s(net);
        s.solve();
        ASSERT_FALSE(s.ending.has_value());
        double scale = 0.0;
        for (int p = 1; p <= s.m->pipe_count; ++p) scale = std::max(scale, double(std::fabs(s.flow(p))));
        expect_continuity(s, 1e-4 * scale);  // a single-precision solve
        expect_grades_consistent(s, 0.05);
        expect_reference_flows(s, net);
        EXPECT_EQ(count_lines_starting(s.report, " THE RESULTS ARE OBTAINED AFTER"), 1);
        // Small, well conditioned systems: a refactorisation on the stored
        // pattern always satisfies its rows, and every change of a valve
        // state is announced, so the fresh-analysis fallback never runs.
        EXPECT_EQ(s.w->refactor_fallbacks, 0);
    }
}

// The rows of the program's own loop search (shortest loops) describe the
// same networks: the solutions agree as well.
TEST(Trials, RowsOfTheLoopSearchGiveTheSameSolutions) {
    for (const Net& net : network_table()) {
        SCOPED_TRACE(net.name);
        Solution s(net, false);
        FileUnits io;
        ASSERT_TRUE(check_structure(*s.m, io));
        ASSERT_TRUE(build_equation_structure(*s.m, io));
        ASSERT_EQ(s.m->equation_count, s.m->pipe_count);
        s.solve();
        ASSERT_FALSE(s.ending.has_value());
        expect_grades_consistent(s, 0.05);
        expect_reference_flows(s, net);
    }
}

// A grid of rows x cols junctions fed from reservoirs at two corners, its
// pipes in three sizes in turn so that the tangents differ across the grid,
// and a withdrawal at every junction.
Net large_grid(int rows, int cols) {
    Net net{"large grid"};
    const float diameters[] = {0.5f, 0.667f, 1.0f};
    auto at = [cols](int r, int c) { return r * cols + c + 1; };
    net.pipes.push_back({0, at(0, 0), 500, 2.0f, 120, 0, 300});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int k = r + 2 * c;
            if (c + 1 < cols) net.pipes.push_back({at(r, c), at(r, c + 1), 800, diameters[k % 3], 110});
            if (r + 1 < rows) net.pipes.push_back({at(r, c), at(r + 1, c), 900, diameters[(k + 1) % 3], 100});
            net.withdrawals.push_back({at(r, c), 0.02f + 0.01f * float(k % 5)});
        }
    net.pipes.push_back({at(rows - 1, cols - 1), 0, 500, 2.0f, 120, 0, 290});
    return net;
}

// Networks of more pipes than the own solver takes go to KLU where the build
// has it. The solutions hold continuity at every junction and the law of
// every pipe; the demands of the later solutions (as in the periods of a
// simulation) change the tangents far from those the pivots were chosen for,
// and the refactorisations on the stored pattern stay sound.
TEST(Trials, LargeGridSolvesAndRefactorisesSoundlyOverChangingDemands) {
    Solution s(large_grid(24, 24), false);
    FileUnits io;
    ASSERT_TRUE(check_structure(*s.m, io));
    ASSERT_TRUE(build_equation_structure(*s.m, io));
    ASSERT_GT(s.m->pipe_count, CLASSIC_PIPE_CAPACITY);
    std::vector<float> base(s.m->JunctionTable.demand.begin(), s.m->JunctionTable.demand.end());
    for (float factor : {1.0f, 2.5f, 0.2f, 4.0f, 0.05f}) {
        SCOPED_TRACE(factor);
        for (int j = 1; j <= s.m->junction_count; ++j) s.m->JunctionTable.demand[j] = base[j] * factor;
        s.solve();
        ASSERT_FALSE(s.ending.has_value());
        double scale = 0.0;
        for (int p = 1; p <= s.m->pipe_count; ++p) scale = std::max(scale, double(std::fabs(s.flow(p))));
        expect_continuity(s, 1e-6 * scale);  // the rounding of the flows to float
        expect_grades_consistent(s, 0.05);
    }
    const SolverTally tally = solver_tally(*s.w);
    EXPECT_EQ(tally.analyses, 1);  // one pattern of open lines throughout
    EXPECT_GE(tally.refactorisations, 10);
    EXPECT_EQ(s.w->refactor_fallbacks, 0);
    if (KluSolver::available()) {
        EXPECT_EQ(s.w->solver->kind(), SparseSolverKind::Klu);
        EXPECT_GT(s.w->solver->factor_entries(), s.m->pipe_count);
    }
}

// ---------------------------------------------------------------------
// Hand-computed solutions.

// Reservoir 200 ft - 1000 ft - junction - 2000 ft - reservoir 150 ft, all
// 1 ft, C = 100: K1 = 4.73*1000/100^1.85 = 0.943759, Q = (50/(3 K1))^(1/1.85).
TEST(Trials, SinglePathBetweenTwoReservoirsHazenWilliams) {
    Net net;
    net.pipes = {{0, 1, 1000, 1.0f, 100, 0, 200}, {1, 0, 2000, 1.0f, 100, 0, 150}};
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_NEAR(s.flow(1), 4.721145, 1e-4);
    EXPECT_NEAR(s.flow(2), 4.721145, 1e-4);
}

// SI, 50 m and 40 m, two pipes of 500 m, 0.3 m, 0.1 mm, minor loss k = 2 in
// the first: (2 dw L f/D^5 + dw 2/D^4) Q^2 = 10 with f from Swamee-Jain at
// Q itself (Re 5.6E5): Q = 0.1310444 m3/s, f = 0.0165209.
TEST(Trials, SinglePathBetweenTwoReservoirsDarcyWeisbach) {
    Net net;
    net.units = fixture::Units::SI;
    net.law = Law::DarcyWeisbach;
    net.accuracy = 1.0e-5f;
    net.pipes = {{0, 1, 500, 0.3f, 0.1f, 2.0f, 50}, {1, 0, 500, 0.3f, 0.1f, 0, 40}};
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_NEAR(s.flow(1), 0.1310444, 2e-5);
    EXPECT_NEAR(s.flow(2), 0.1310444, 2e-5);
}

// 5 cfs drawn through two parallel pipes of equal length and C, diameters
// 1 ft and 0.5 ft: the split is 1 : 0.5^(4.87/1.85), 4.305624 and 0.694376.
TEST(Trials, TwoParallelPipesSplitByTheirResistances) {
    Net net;
    net.pipes = {{0, 1, 500, 1.0f, 100, 0, 100}, {1, 2, 1000, 1.0f, 100}, {1, 2, 1000, 0.5f, 100}};
    net.withdrawals = {{2, 5.0f}};
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_NEAR(s.flow(2), 4.305624, 5e-4);
    EXPECT_NEAR(s.flow(3), 0.694376, 5e-4);
    EXPECT_FLOAT_EQ(s.flow(1), 5.0f);
}

// Without loops and with one reservoir the flows follow from continuity
// alone: trial 2 repeats trial 1 and reports an accuracy of zero.
TEST(Trials, TreeConvergesInTheSecondTrialWithAccuracyZero) {
    Net net;
    net.pipes = {{0, 1, 1000, 1.0f, 120, 0, 200}, {1, 2, 800, 0.8f, 120}, {2, 3, 600, 0.5f, 110},
                 {2, 4, 700, 0.6f, 110}};
    net.withdrawals = {{3, 0.8f}, {4, 1.0f}, {2, 0.3f}};
    net.accuracy = 0.005f;
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_TRUE(has_line(s.report, " THE RESULTS ARE OBTAINED AFTER  2 TRIALS WITH AN ACCURACY =  .00000"))
        << s.report;
    EXPECT_EQ(count_lines_starting(s.console, " TRIAL NUMBER =  1    ACCURACY ="), 1) << s.console;
    EXPECT_FLOAT_EQ(s.flow(2), 2.1f);
    EXPECT_FLOAT_EQ(s.flow(1), 2.1f);
}

// ---------------------------------------------------------------------
// States, endings and messages.

// The check valve of pipe 5 joins a second reservoir to junction 3.
Net valve_net(float r2_grade) {
    Net net{"valve"};
    net.pipes = {{0, 1, 1000, 1.0f, 120, 0, 200}, {1, 2, 800, 0.8f, 110},
                 {2, 3, 800, 0.8f, 110},          {1, 3, 1000, 0.6f, 110},
                 {0, 3, 500, 0.5f, 120, 0, r2_grade, 0, 1}};
    net.withdrawals = {{2, 1.0f}, {3, 1.5f}};
    return net;
}

TEST(Trials, CheckValveClosesWithItsMessageAndAnUnnormalisedTrialLine) {
    Solution s(valve_net(150.0f));
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_EQ(s.m->PipeTable.closed[5], 1);
    std::istringstream con(s.console);
    std::string first, second;
    std::getline(con, first);
    std::getline(con, second);
    EXPECT_EQ(first, "*** CHECK VALVE IN PIPE NO.     5 HAS CLOSED ");
    EXPECT_EQ(second.rfind(" TRIAL NUMBER =  1    ACCURACY =", 0), 0u) << s.console;
    expect_grades_consistent(s, 0.05);
}

TEST(Trials, ClosedCheckValveOpensWhenTheGradesDriveItForward) {
    Solution s(valve_net(250.0f));
    s.m->PipeTable.closed[5] = 1;
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_EQ(s.m->PipeTable.closed[5], 0);
    EXPECT_TRUE(has_line(s.console, "*** CHECK VALVE IN PIPE NO.     5 HAS OPENED ")) << s.console;
    EXPECT_GT(s.flow(5), 0.0f);
    expect_grades_consistent(s, 0.05);
}

// A closed check valve between two reservoirs of the same grade, with no
// demand: trial 1 leaves the valve a negative head difference (the
// linearisation constant of pipe 1 at its starting flow), and trial 2, with
// the flow of pipe 1 exactly 0, solves a head difference of exactly 0 across
// the valve. No flow forward still counts as open: the valve opens there.
TEST(Trials, ClosedCheckValveWithExactlyZeroHeadDifferenceOpens) {
    Net net{"valve between equal grades"};
    net.pipes = {{0, 1, 1000, 1.0f, 120, 0, 100}, {0, 1, 500, 0.5f, 120, 0, 100, 0, 1}};
    Solution s(net);
    s.m->PipeTable.closed[2] = 1;
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_EQ(s.m->PipeTable.closed[2], 0);
    EXPECT_TRUE(has_line(s.console, "*** CHECK VALVE IN PIPE NO.     2 HAS OPENED ")) << s.console;
    EXPECT_EQ(s.flow(1), 0.0f);
    EXPECT_EQ(s.flow(2), 0.0f);
}

// A curve pump line closed at the start reopens when its shutoff head beats
// the head the network holds against it.
TEST(Trials, ClosedCurvePumpReopensWhenItCanLift) {
    Net net = network_named("curve pump lifting to a tank, SI");
    net.pipes[0].type = 1;
    Solution s(net);
    s.m->PipeTable.closed[1] = 1;
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_EQ(s.m->PipeTable.closed[1], 0);
    EXPECT_TRUE(has_line(s.console, "*** CHECK VALVE IN PIPE NO.     1 HAS OPENED ")) << s.console;
    expect_grades_consistent(s, 0.05);
}

// Reservoir 1 (100 ft) feeds the main line 1 - 3 through long small pipes;
// reservoir 2 (120 ft) joins junction 3 through junction 2 and two check
// valves in series, pipes 3 (2 -> 3) and 4 (reservoir 2 -> 2). The main
// line's head losses at the starting flows are large, so the first trial's
// flows run backwards through both valves; closed together they would
// leave junction 2 with no open pipe. At the solution reservoir 2 feeds
// through both. With a curve pump in pipe 4 the line is a check valve too.
Net valves_in_series(bool pump) {
    Net net{pump ? "pump line and check valve in series" : "two check valves in series"};
    net.pipes = {{0, 1, 5000, 0.5f, 100, 0, 100}, {1, 3, 5000, 0.5f, 100},
                 {2, 3, 100, 1.0f, 100, 0, 0, 0, 1},
                 {0, 2, 100, 1.0f, 100, 0, pump ? 90.0f : 120.0f, pump ? 1 : 0, 1}};
    if (pump) net.pumps = {{0, 60, 0, 50, 1.0f, 30, 2.0f}};
    net.withdrawals = {{1, 0.05f}, {2, 0.02f}, {3, 0.1f}};
    return net;
}

// Valves that the first trial's flows would close together, cutting a
// junction off, do not all close: one stays open, without a console line,
// and both are decided again on the next trial's flows. The network
// solves, both valves open.
TEST(Trials, ValvesClosedTogetherOnAnIterateStayOpenUntilTheFlowsDecide) {
    for (bool pump : {false, true}) {
        Net net = valves_in_series(pump);
        SCOPED_TRACE(net.name);
        // One trial shows the iterate: both valves carry flow backwards.
        net.max_trials = 1;
        Solution first(net);
        first.solve();
        EXPECT_LT(first.m->PipeTable.flow[3], 0.0f);
        EXPECT_LT(first.m->PipeTable.flow[4], 0.0f);

        net.max_trials = 40;
        Solution s(net);
        s.solve();
        ASSERT_FALSE(s.ending.has_value()) << s.report;
        // In trial 1 one closing stands and the other is held back, without
        // a console line.
        const std::string trial1 = s.console.substr(0, s.console.find(" TRIAL NUMBER =  1"));
        EXPECT_EQ(count_lines_starting(trial1, "*** CHECK VALVE IN PIPE NO."), 1) << s.console;
        EXPECT_EQ(s.m->PipeTable.closed[3], 0);
        EXPECT_EQ(s.m->PipeTable.closed[4], 0);
        EXPECT_GT(s.flow(3), 0.0f);
        expect_continuity(s, 1e-4);
        expect_grades_consistent(s, 0.05);
        expect_reference_flows(s, net);
    }
}

// A zone fed only through a check valve that points away from it is cut
// off for good: the trials end with the valve held open and its flow still
// backwards, and the run ends on the messages of the closed rows or of the
// open-path check, after the valve's closing line.
TEST(Trials, ZoneFedOnlyThroughAValvePointingAwayStillEndsTheRun) {
    struct Case {
        const char* what;
        std::vector<PipeSpec> zone;
        RunEnd::Kind ending;
        const char* report_line;
    } cases[] = {
        {"one junction: all its pipes closed",
         {{6, 3, 300, 0.5f, 100, 0, 0, 0, 1}},
         RunEnd::Completion,
         " *** ALL PIPES CONNECTING JUNCTION   6 ARE CLOSED  -    INPUT DATA MUST BE CORRECTED ***"},
        {"two junctions: no open path to a fixed grade",
         {{6, 3, 300, 0.5f, 100, 0, 0, 0, 1}, {6, 7, 300, 0.5f, 100}},
         RunEnd::Error,
         " *** DUE TO CLOSED LINES THERE IS NO OPEN CONNECTION TO A FGN ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Net net = network_named("tree, US Hazen-Williams");
        net.pipes.insert(net.pipes.end(), c.zone.begin(), c.zone.end());
        net.withdrawals.push_back({6, 0.2f});
        Solution s(net);
        s.solve();
        ASSERT_TRUE(s.ending.has_value()) << s.report;
        EXPECT_EQ(*s.ending, c.ending);
        EXPECT_TRUE(has_line(s.report, c.report_line)) << s.report;
        const int valve = int(net.pipes.size() - c.zone.size() + 1);
        EXPECT_EQ(count_lines_starting(s.console, "*** CHECK VALVE IN PIPE NO.     " + std::to_string(valve) +
                                                       " HAS CLOSED"),
                  1)
            << s.console;
        EXPECT_EQ(count_lines_starting(s.report, " THE RESULTS ARE OBTAINED AFTER"), 0);
    }
}

TEST(Trials, MaximumTrialsGiveTheWarningThenTheResultsLine) {
    struct Case {
        int max_trials;
        const char* results;
    } cases[] = {
        {2, " THE RESULTS ARE OBTAINED AFTER  2 TRIALS WITH AN ACCURACY ="},
        {0, " THE RESULTS ARE OBTAINED AFTER  1 TRIALS WITH AN ACCURACY ="},  // one trial at least
        {-3, " THE RESULTS ARE OBTAINED AFTER  1 TRIALS WITH AN ACCURACY ="},
    };
    for (const auto& c : cases) {
        Net net = network_named("grid, two reservoirs, US Hazen-Williams");
        net.max_trials = c.max_trials;
        net.accuracy = 1.0e-7f;
        Solution s(net);
        s.solve();
        ASSERT_FALSE(s.ending.has_value());
        EXPECT_TRUE(has_line(s.report,
                             " ***WARNING*** THE MAXIMUM NUMBER OF TRIALS WERE RUN - ACCURACY NOT ATTAINED"))
            << s.report;
        EXPECT_EQ(count_lines_starting(s.report, c.results), 1) << s.report;
        EXPECT_EQ(s.report.find("NaN"), std::string::npos);
    }
}

// No demands and equal grades: every trial shrinks the flows, and once
// their sum falls below 1.0E-6 the iteration ends without a results line.
TEST(Trials, AllFlowsPracticallyZeroEndWithoutAResultsLine) {
    Net net = network_named("grid, two reservoirs, US Hazen-Williams");
    net.withdrawals.clear();
    for (auto& p : net.pipes) p.grade = 100.0f;
    net.max_trials = 200;
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value());
    EXPECT_EQ(s.report.find("RESULTS"), std::string::npos) << s.report;
    EXPECT_EQ(s.report.find("WARNING"), std::string::npos) << s.report;
    float sum = 0.0f;
    for (int p = 1; p <= s.m->pipe_count; ++p) sum += std::fabs(s.flow(p));
    EXPECT_LT(sum, 1.0e-5f);
}

TEST(Trials, JunctionWithAllPipesClosedStopsTheRun) {
    Net net = network_named("grid, two reservoirs, US Hazen-Williams");
    for (auto& p : net.pipes)
        if (p.n1 == 5 || p.n2 == 5) p.type = 2;
    Solution s(net);
    s.solve();
    ASSERT_TRUE(s.ending.has_value());
    EXPECT_EQ(*s.ending, RunEnd::Completion);
    EXPECT_TRUE(has_line(s.report,
                         " *** ALL PIPES CONNECTING JUNCTION   5 ARE CLOSED  -    INPUT DATA MUST BE CORRECTED ***"))
        << s.report;
}

// Data that give no finite head loss are named, with the reason, and end
// the run before a NaN can reach the flows.
TEST(Trials, PipeWithoutFiniteHeadLossIsADataError) {
    struct Case {
        const char* what;
        float length, diameter, roughness;
        Law law;
        const char* reason;
    } cases[] = {
        {"zero diameter", 800.0f, 0.0f, 110, Law::HazenWilliams, "ITS DIAMETER IS ZERO OR NEGATIVE"},
        {"zero diameter and length", 0.0f, 0.0f, 110, Law::HazenWilliams, "ITS DIAMETER IS ZERO OR NEGATIVE"},
        {"negative length", -800.0f, 0.5f, 110, Law::HazenWilliams, "ITS LENGTH IS NEGATIVE"},
        {"zero C", 800.0f, 0.5f, 0, Law::HazenWilliams, "ITS HAZEN-WILLIAMS C IS ZERO OR NEGATIVE"},
        {"zero C and length", 0.0f, 0.5f, 0, Law::HazenWilliams, "ITS HAZEN-WILLIAMS C IS ZERO OR NEGATIVE"},
        {"negative roughness height", 800.0f, 0.5f, -5.0f, Law::DarcyWeisbach,
         "ITS ROUGHNESS IS OUTSIDE THE FRICTION FORMULA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Net net = network_named("tree, US Hazen-Williams");
        net.law = c.law;
        if (c.law == Law::DarcyWeisbach)
            for (auto& p : net.pipes) p.roughness = 0.5f;
        net.pipes[2].length = c.length;
        net.pipes[2].diameter = c.diameter;
        net.pipes[2].roughness = c.roughness;
        Solution s(net);
        s.solve();
        ASSERT_TRUE(s.ending.has_value());
        EXPECT_EQ(*s.ending, RunEnd::Error);
        EXPECT_TRUE(has_line(s.report, std::string(" *** PIPE   3 HAS DATA THAT GIVE NO FINITE HEAD LOSS - ") +
                                           c.reason + " ***"))
            << s.report;
    }
}

// A zero length gives a zero friction loss under either law: such pipes
// solve in series with others, also inside a loop. The hand-computed
// flows are those of the same networks without them.
TEST(Trials, ZeroLengthPipesSolveWhereTheirLoopsHaveLosses) {
    struct Case {
        const char* what;
        Net net;
        std::vector<std::pair<int, double>> flows;  // pipe, flow
    };
    Net hw;
    hw.pipes = {{0, 1, 1000, 1.0f, 100, 0, 200}, {1, 2, 0, 1.0f, 100}, {2, 0, 2000, 1.0f, 100, 0, 150}};
    Net dw;
    dw.units = fixture::Units::SI;
    dw.law = Law::DarcyWeisbach;
    dw.accuracy = 1.0e-5f;
    dw.pipes = {{0, 1, 500, 0.3f, 0.1f, 2.0f, 50}, {2, 1, 0, 0.3f, 0.1f}, {2, 0, 500, 0.3f, 0.1f, 0, 40}};
    Net parallel;
    parallel.pipes = {{0, 1, 500, 1.0f, 100, 0, 100}, {1, 2, 1000, 1.0f, 100}, {1, 3, 0, 0.5f, 100},
                      {3, 2, 1000, 0.5f, 100}};
    parallel.withdrawals = {{2, 5.0f}};
    Case cases[] = {
        {"Hazen-Williams, in series", hw, {{1, 4.721145}, {2, 4.721145}, {3, 4.721145}}},
        {"Darcy-Weisbach, in series and against the flow", dw,
         {{1, 0.1310444}, {2, -0.1310444}, {3, 0.1310444}}},
        {"in one branch of a loop", parallel, {{2, 4.305624}, {3, 0.694376}, {4, 0.694376}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Solution s(c.net);
        s.solve();
        ASSERT_FALSE(s.ending.has_value()) << s.report;
        for (auto [p, q] : c.flows) EXPECT_NEAR(s.flow(p), q, 5e-4 * std::fabs(q)) << "pipe " << p;
        expect_continuity(s, 1e-4);
        expect_grades_consistent(s, 0.01);
    }
}

// Pipes without any head loss around a whole loop, or between two fixed
// grade nodes, leave the flows undetermined (or infinite): reported.
TEST(Trials, LoopOfPipesWithoutHeadLossIsReportedAsSuch) {
    struct Case {
        const char* what;
        std::vector<PipeSpec> pipes;
        const char* line;
    } cases[] = {
        {"two zero-length pipes in parallel",
         {{0, 1, 500, 1.0f, 100, 0, 100}, {1, 2, 0, 1.0f, 100}, {1, 2, 0, 0.5f, 100}},
         " *** PIPE   3 CLOSES A LOOP, OR A PATH BETWEEN FIXED GRADE NODES, OF PIPES WITH NO HEAD LOSS ***"},
        {"zero-length path between two reservoirs",
         {{0, 1, 0, 1.0f, 100, 0, 100}, {1, 2, 500, 1.0f, 100}, {1, 0, 0, 1.0f, 100, 0, 90}},
         " *** PIPE   3 CLOSES A LOOP, OR A PATH BETWEEN FIXED GRADE NODES, OF PIPES WITH NO HEAD LOSS ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Net net;
        net.pipes = c.pipes;
        net.withdrawals = {{2, 1.0f}};
        Solution s(net);
        s.solve();
        ASSERT_TRUE(s.ending.has_value());
        EXPECT_EQ(*s.ending, RunEnd::Error);
        EXPECT_TRUE(has_line(s.report, c.line)) << s.report;
    }
    // A minor loss is a loss: the same parallel pair then solves.
    Net net;
    net.pipes = {{0, 1, 500, 1.0f, 100, 0, 100}, {1, 2, 0, 1.0f, 100, 1.0f}, {1, 2, 0, 0.5f, 100, 1.0f}};
    net.withdrawals = {{2, 1.0f}};
    Solution s(net);
    s.solve();
    ASSERT_FALSE(s.ending.has_value()) << s.report;
    expect_continuity(s, 1e-4);
    expect_grades_consistent(s, 0.01);
}

}  // namespace
