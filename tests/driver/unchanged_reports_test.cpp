// Data sets that solve must keep their reports byte for byte when the
// trials learn to handle a case that used to end the run (check valves
// that close together on an iterate, zero-length pipes, a terminator, a
// stale EQUS). The bundled examples are compared whole with their reviewed
// reports by the examples test; here the fuzz seeds, the kept regression
// input and generated grids are compared with digests of the report and
// the console as the program printed them before those changes. The
// grids' digests were taken again once every solution was refined against
// its own rows: their flows moved by at most a unit of the last printed
// digit, and every junction now balances to that digit (before, some were
// off by up to 0.04 GPM).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/grid_data_set.h"

namespace hydran::testing {
namespace {

// 64-bit FNV-1a: small, and the same on every platform.
std::uint64_t digest(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

struct Unchanged {
    std::string name;
    std::string data;
    std::uint64_t report, console;
};

TEST(UnchangedReports, DataSetsThatSolveKeepTheirReportsByteForByte) {
    const Unchanged cases[] = {
        {"fuzz seed changes_equs", source_text("tests/fuzz/seeds/changes_equs.dat"), 0xa78387f37374dcbeULL,
         0xb693245942213313ULL},
        {"fuzz seed eps_tanks_prv", source_text("tests/fuzz/seeds/eps_tanks_prv.dat"), 0x1db1d57fae8578b7ULL,
         0xf6761cb6e0cad224ULL},
        {"fuzz seed short_layout", source_text("tests/fuzz/seeds/short_layout.dat"), 0x5a47e46b780f7a8bULL,
         0x80c4ce2402cb9395ULL},
        {"regression negative_accuracy_many_trials",
         source_text("tests/fuzz/regressions/negative_accuracy_many_trials.dat"), 0x8e7d624a4ae91a17ULL,
         0xd410a5971bf795d6ULL},
        {"grid 3 x 3", grid_data_set(3, 3), 0xcda923b03db441f6ULL, 0x0d0ce4304c39b8d6ULL},
        {"grid 10 x 10", grid_data_set(10, 10), 0x598cd08a7ef7207cULL, 0x402df8596bb3a1f6ULL},
        {"grid 22 x 22", grid_data_set(22, 22), 0x7435b82af433dbc2ULL, 0x114d63c55f6517e3ULL},
        {"grid 5 x 8 with tanks", grid_data_set(5, 8, true), 0x0ed6ed307091f0c3ULL, 0xa8668852f8bd0e5dULL},
        {"grid 12 x 12 with tanks", grid_data_set(12, 12, true), 0xe742bbcf336aa8deULL, 0x0a95f119bb4eaa57ULL},
        // The grids of the comparison with the peer solver, as printed
        // before the sparse analysis, refactorisation and solve were made
        // faster: the same pivots and factors must give the same reports.
        {"sparse comparison grid", grid_data_set(sparse_grid(false)), 0xb45fca515b3c1b78ULL,
         0xbc425cf85c59d0d7ULL},
        {"sparse comparison grid with tanks", grid_data_set(sparse_grid(true)), 0x966645e668bffbbbULL,
         0x641bf5c31c1d37a3ULL},
        {"full comparison grid", grid_data_set(full_grid(false)), 0x70061ef22ce19cb6ULL, 0x34069ab09024f17cULL},
        {"full comparison grid with tanks", grid_data_set(full_grid(true)), 0x147bc8152769fa97ULL,
         0x47b5c05ebe98f7f1ULL},
    };
    for (const Unchanged& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty()) << "no data";
        ScratchFolder dir;
        dir.write("data.dat", c.data);
        ProgramRun r = dir.run("", {"data.dat", "data.rpt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(hex(digest(dir.read("data.rpt"))), hex(c.report));
        EXPECT_EQ(hex(digest(r.err)), hex(c.console));
    }
}

struct UnchangedFiles {
    std::string name;
    std::string data;
    std::uint64_t results, geometry;
};

// The files for LINEPLOT (the results data file and the geometry) of examples
// and of the generated EPS grids, as the program wrote them before the
// work on the speed of whole runs (faster sparse solver, record formatting
// straight into the record, tables in one block of memory): that work
// must not move a byte of them.
TEST(UnchangedReports, LineplotFilesKeepTheirBytes) {
    const UnchangedFiles cases[] = {
        {"town_eps example", source_text("examples/town_eps.dat"), 0xda39e12b402f5db5ULL, 0xf661f8cb494c82d3ULL},
        {"two_zone example", source_text("examples/two_zone.dat"), 0x664efb5cdf16fc56ULL, 0x4abf2a775aad0504ULL},
        {"net3 example", source_text("examples/net3.dat"), 0x4c6303eb1a4d2990ULL, 0x3a466f6ee0fa78f7ULL},
        {"grid 22 x 23 with tanks", grid_data_set(22, 23, true), 0x6dfbc827100cf856ULL, 0x6b314dc2a7343a54ULL},
        {"sparse comparison grid with tanks", grid_data_set(sparse_grid(true)), 0x2d1e983da8598a42ULL,
         0x6a95a4620eebe929ULL},
        {"full comparison grid with tanks", grid_data_set(full_grid(true)), 0xb8e759c62eba46f9ULL,
         0xda41aaa582ef5bbdULL},
    };
    for (const UnchangedFiles& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty()) << "no data";
        ScratchFolder dir;
        dir.write("data.dat", c.data);
        ProgramRun r = dir.run("", {"--lineplot", "data.res", "data.dat", "data.rpt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(hex(digest(dir.read("data.res"))), hex(c.results));
        EXPECT_EQ(hex(digest(dir.read("data.geo"))), hex(c.geometry));
    }
}

}  // namespace
}  // namespace hydran::testing
