// Networks past the card format's fields: more than 9,999 junctions,
// written with wide node fields, and more than 99,999 pipes, which only
// `hydran NET.inp` runs; every junction balances in the report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "network/model.h"
#include "tests/inp/read_back.h"
#include "tests/support/convert_scratch.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::Scratch;
using hydran::testing::read_text;
using hydran::testing::read_data_set;
using hydran::testing::ReadSet;

// Every junction of the report balances: the flows printed into it less
// those out of it give its printed demand; the report lists `junction_count`
// junctions, numbered up to that count, and `pipe_count` pipes.
void expect_every_junction_balances(const std::string& report, int junction_count, int pipe_count) {
    struct Node {
        double demand = 0, net = 0;
        int links = 0;
    };
    std::map<int, Node> junctions;
    std::vector<std::tuple<int, int, double>> pipes;  // from, to, flow
    enum { None, Pipes, Junctions } table = None;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos) table = Pipes;
        else if (line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos) table = Junctions;
        else if (line.find_first_not_of(' ') == std::string::npos) table = table == Junctions ? None : table;
        else if (table != None) {
            std::istringstream f(line);
            int number = 0, from = 0, to = 0;
            double value = 0;
            if (table == Pipes && f >> number >> from >> to >> value) pipes.emplace_back(from, to, value);
            if (table == Junctions && f >> number >> value) junctions[number].demand = value;
        }
    }
    ASSERT_EQ(junctions.size(), std::size_t(junction_count));
    ASSERT_EQ(pipes.size(), std::size_t(pipe_count));
    EXPECT_EQ(junctions.rbegin()->first, junction_count);
    for (const auto& [from, to, flow] : pipes) {
        if (from) junctions[from].net -= flow, ++junctions[from].links;
        if (to) junctions[to].net += flow, ++junctions[to].links;
    }
    int unbalanced = 0;
    for (const auto& [number, j] : junctions)
        if (std::fabs(j.net - j.demand) > 0.005 * (j.links + 1) && ++unbalanced <= 5)
            ADD_FAILURE() << "junction " << number << ": in less out " << j.net << ", demand " << j.demand;
    EXPECT_EQ(unbalanced, 0);
}

// A network of more than 9,999 junctions (a grid of 101 x 101, linked
// along every row and down three of its columns) converts with wide node
// fields and runs as `hydran NET.inp`, with the report of its card images;
// every junction balances in the report: the flows printed into it less
// those out of it give its printed demand.
TEST(WideNodes, GridOfMoreThan9999JunctionsConvertsAndRuns) {
    constexpr int SIDE = 101;
    std::ostringstream inp;
    inp << "[TITLE]\nWIDE GRID\n[JUNCTIONS]\n";
    for (int k = 1; k <= SIDE * SIDE; ++k) inp << " J" << k << " 100 0.1\n";
    inp << "[RESERVOIRS]\n R 300\n[PIPES]\n P0 R J1 100 16 110 0 Open\n";
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c) {
            const int k = r * SIDE + c + 1;
            if (c + 1 < SIDE) inp << " H" << k << " J" << k << " J" << k + 1 << " 1000 8 110 0 Open\n";
            if (r + 1 < SIDE && c % 50 == 0)
                inp << " V" << k << " J" << k << " J" << k + SIDE << " 1000 12 110 0 Open\n";
        }
    inp << "[OPTIONS]\n Units GPM\n[END]\n";
    Scratch s;
    s.write("grid.inp", inp.str());
    std::string err;
    ASSERT_EQ(s.convert("grid.inp grid.dat", &err), 0) << err;
    EXPECT_NE(err.find("hydran-convert: note: junctions numbered past 9999 stand first in pipe records: "
                       "written with wide node fields"),
              std::string::npos)
        << err;
    const std::string dat = read_text(s.dir / "grid.dat");
    EXPECT_EQ(dat.substr(0, 2), "0W");
    const ReadSet back = read_data_set(s.dir / "grid.dat", s.dir / "read.rpt");
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.m->wide_nodes);
    EXPECT_EQ(back.m->junction_count, SIDE * SIDE);
    EXPECT_EQ(back.m->JunctionTable.number[back.m->junction_count], SIDE * SIDE);
    ASSERT_EQ(s.hydran("grid.dat converted.rpt", &err), 0) << err;
    ASSERT_EQ(s.hydran("grid.inp direct.rpt", &err), 0) << err;
    const std::string report = read_text(s.dir / "direct.rpt");
    EXPECT_EQ(report, read_text(s.dir / "converted.rpt"));

    expect_every_junction_balances(report, SIDE * SIDE, SIDE * (SIDE - 1) + 3 * (SIDE - 1) + 1);
}

// An INP network of more than 99,999 pipes and junctions (two rows of
// 50,001 junctions, rungs every 1,000 columns, a reservoir at either end)
// runs as `hydran NET.inp`, which no card set could hold, and every
// junction balances in its report; hydran-convert refuses to write it as a
// card set, naming the limits it passes.
TEST(PastTheCardFormat, InpNetworkOfMoreThan99999PipesRunsAndBalances) {
    constexpr int COLUMNS = 50001, RUNGS_EVERY = 1000;
    std::string inp = "[TITLE]\nTWO ROWS\n[JUNCTIONS]\n";
    for (int k = 1; k <= 2 * COLUMNS; ++k) inp += " J" + std::to_string(k) + " 100 0.01\n";
    inp += "[RESERVOIRS]\n R1 300\n R2 300\n[PIPES]\n A R1 J1 10 24 110\n B R2 J" + std::to_string(COLUMNS) + " 10 24 110\n";
    int pipes = 2;
    for (int row = 0; row < 2; ++row)
        for (int c = 1; c < COLUMNS; ++c, ++pipes) {
            const int k = row * COLUMNS + c;
            inp += " H" + std::to_string(k) + " J" + std::to_string(k) + " J" + std::to_string(k + 1) + " 10 24 110\n";
        }
    for (int c = 1; c <= COLUMNS; c += RUNGS_EVERY, ++pipes)
        inp += " V" + std::to_string(c) + " J" + std::to_string(c) + " J" + std::to_string(c + COLUMNS) + " 10 12 110\n";
    inp += "[OPTIONS]\n Units GPM\n[END]\n";
    ASSERT_GT(pipes, 99999);
    Scratch s;
    s.write("rows.inp", inp);
    std::string err;
    ASSERT_EQ(s.hydran("rows.inp rows.rpt", &err), 0) << err;
    expect_every_junction_balances(read_text(s.dir / "rows.rpt"), 2 * COLUMNS, pipes);

    EXPECT_EQ(s.convert("rows.inp rows.dat", &err), 1);
    EXPECT_NE(err.find("cannot convert: " + std::to_string(pipes) +
                       " pipes do not fit a card set: its count fields hold at most 99999\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("cannot convert: " + std::to_string(2 * COLUMNS) +
                       " junctions do not fit a card set: its count fields hold at most 99999\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(s.dir / "rows.dat"));
}

}  // namespace
