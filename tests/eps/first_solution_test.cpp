// The first solution without its report leaves in the tables what the
// solution with its report leaves there: every flow, head drop and grade
// the library reads, bit for bit, on every example.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "eps/eps.h"
#include "report/report.h"
#include "session/card_run.h"
#include "solver/solver.h"
#include "tests/support/read_text.h"

namespace {

using namespace hydran;

struct Tables {
    std::vector<std::uint32_t> flow, head_drop, grade;
};

// The data set of `name` made ready for the trials, solved one way.
Tables solved(const std::string& name, void (*solve)(Model&, FileUnits&, SolverWork&)) {
    CardRunOptions options;
    options.prepare_only = true;
    CardRunEnd end = run_card_images(hydran::testing::read_text(std::string(HYDRAN_SOURCE_DIR) + "/examples/" + name), name, options);
    EXPECT_TRUE(end.model) << name;
    Tables t;
    if (!end.model) return t;
    Model& m = *end.model;
    FileUnits io{FileUnits::InMemory{}};
    auto work = make_solver_work();
    m.topology_changed = 1;
    solve(m, io, *work);
    for (int p = 1; p <= m.pipe_count; ++p) {
        t.flow.push_back(std::bit_cast<std::uint32_t>(m.PipeTable.flow[p]));
        t.head_drop.push_back(std::bit_cast<std::uint32_t>(m.PipeTable.head_drop[p]));
    }
    for (int j = 1; j <= m.junction_count; ++j)
        t.grade.push_back(left_out(m, j) ? 0u : std::bit_cast<std::uint32_t>(m.JunctionTable.grade[j]));
    return t;
}

TEST(FirstSolution, WithoutItsReportLeavesTheTablesAsWithIt) {
    for (const char* name : {"town.dat", "two_zone.dat", "net2.dat", "net3.dat", "si_dw.dat", "valves.dat"}) {
        SCOPED_TRACE(name);
        const Tables reported = solved(name, solve_first_solution);
        const Tables quiet = solved(name, solve_first_solution_for_tables);
        ASSERT_FALSE(reported.flow.empty());
        EXPECT_EQ(quiet.flow, reported.flow);
        EXPECT_EQ(quiet.head_drop, reported.head_drop);
        EXPECT_EQ(quiet.grade, reported.grade);
    }
}

}  // namespace
