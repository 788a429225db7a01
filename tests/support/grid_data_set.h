// A generated data file for tests and benchmarks: a grid of rows x cols
// junctions (1000 ft pipes, 8 in across, 6 in down, C 110, 10 GPM at every
// junction of elevation 100 ft) fed by a reservoir at grade 300 ft at its
// first corner. With `eps`, two tanks on the other corners (pipes 2 and 3)
// and a 24-hour simulation of 1-hour periods. One regular run, then the end.
#pragma once

#include <algorithm>
#include <cstdio>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace hydran::testing {

inline std::string grid_data_set(int rows, int cols, bool eps = false) {
    auto node = [cols](int r, int c) { return r * cols + c + 1; };
    std::ostringstream pipes;
    int pipe_count = 0;
    auto pipe = [&](int n1, int n2, double diameter, double grade) {
        char line[96];
        std::snprintf(line, sizeof line, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", n1, n2,
                      1000.0, diameter, 110.0, 0.0, 0.0, grade);
        pipes << line;
        ++pipe_count;
    };
    pipe(0, node(0, 0), 16.0, 300.0);
    if (eps) {
        pipe(0, node(rows - 1, cols - 1), 12.0, 280.0);
        pipe(0, node(0, cols - 1), 12.0, 270.0);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) pipe(node(r, c), node(r, c + 1), 8.0, 0.0);
            if (r + 1 < rows) pipe(node(r, c), node(r + 1, c), 6.0, 0.0);
        }
    char control[96];
    std::snprintf(control, sizeof control, "%1d%4d%5d%5d%5d%5d%5d\n", eps ? 1 : 0, 1, pipe_count,
                  rows * cols, 0, 0, 1);
    std::ostringstream data;
    data << control << "GENERATED GRID\n\n\n" << pipes.str();
    for (int n = 1; n <= rows * cols; ++n) {
        char junction[64];
        std::snprintf(junction, sizeof junction, "%10.3f%10.3f%5d\n", 10.0, 100.0, n);
        data << junction;
    }
    data << "\n\n";  // end of the junction records; the option record
    if (eps) {
        data << "   24.0000    1.0000    2\n";
        data << "    2    300.00    250.00     40.00       .00\n";
        data << "    3    300.00    250.00     40.00       .00\n";
    }
    data << "   -2.0000\n";
    return data.str();
}

// The two grids of the performance comparison with the peer solver, in the
// data file's form and in the peer's input form (EPANET INP), so that both
// programs solve the same network:
// - sparse: rows x cols junctions linked along every row, and down only
//   every tenth column and the last one (30 x 30: 988 pipes, 87 loops);
// - full: every junction linked to its right and lower neighbours
//   (23 x 22: 969 pipes, 462 loops).
// Both have a reservoir at grade 300 ft on the first corner and a second
// one at grade 100 ft on the lower left corner whose pipe holds a
// three-point curve pump; with `eps`, three tanks (two corners and the
// middle) and 24 hours of 1-hour periods.
// Junctions are numbered row by row from 1. A grid of more junctions than
// the first node field of a pipe record holds (9,999) needs wide node
// fields: its data file is written by grid_data_file (grid_card_set.h).
struct GridSpec {
    int rows = 30;
    int cols = 30;
    int down_every = 10;  // columns linked down: every n-th and the last; 1 = all
    bool eps = false;
    double demand = 5.0;  // GPM at every junction
};

inline GridSpec sparse_grid(bool eps) { return GridSpec{30, 30, 10, eps}; }
inline GridSpec full_grid(bool eps) { return GridSpec{23, 22, 1, eps}; }

// Pipes of a grid without tanks: along the rows, down the linked columns,
// and the two fixed grade pipes.
inline int grid_pipe_count(const GridSpec& g) {
    int down = 0;
    for (int c = 0; c < g.cols; ++c) down += (c % g.down_every == 0 || c == g.cols - 1) ? 1 : 0;
    return g.rows * (g.cols - 1) + (g.rows - 1) * down + 2;
}

// The grids of the scaling benchmark, the largest of their shape with at
// most `pipes` pipes: square sparse grids (30 x 30 for 1,000 pipes,
// 134 x 134 for 20,000) and full grids (23 x 22, ..., 100 x 100). The
// demands shrink with the size, so that every grid draws about what the
// grid of 1,000 pipes draws through the same two feeds.
inline double grid_demand_of(int pipes) { return pipes <= 1000 ? 5.0 : 5000.0 / pipes; }
inline GridSpec sparse_grid_of(int pipes, bool eps) {
    GridSpec g{2, 2, 10, eps, grid_demand_of(pipes)};
    while (grid_pipe_count(GridSpec{g.rows + 1, g.cols + 1, 10, eps, g.demand}) <= pipes) ++g.rows, ++g.cols;
    return g;
}
inline GridSpec full_grid_of(int pipes, bool eps) {
    GridSpec g{2, 2, 1, eps, grid_demand_of(pipes)};
    for (;;) {
        GridSpec next = g;
        if (next.cols < next.rows) ++next.cols;
        else ++next.rows;
        if (grid_pipe_count(next) > pipes) return g;
        g = next;
    }
}

// The number of the junction in row r, column c.
inline int grid_junction(const GridSpec& g, int r, int c) { return r * g.cols + c + 1; }

struct GridPipe {
    int n1, n2;  // junction numbers, 0 for a fixed grade node
    double length, diameter;
    bool pump;
    double grade;  // of the fixed grade node
};

struct GridTank {
    int pipe;  // the pipe (record order) joining it to the network
    double start, high, low, diameter;
};

struct GridNetwork {
    std::vector<GridPipe> pipes;
    std::vector<GridTank> tanks;
    int junctions = 0;
    std::vector<int> numbers;  // of the junctions, ascending
    double demand = 5.0, elevation = 100.0, roughness = 110.0;  // GPM, ft, C
};

// A pipe between two junctions, its lower number first.
inline void add_grid_pipe(GridNetwork& n, int from, int to, double diameter) {
    n.pipes.push_back({from, to, 1000.0, diameter, false, 0});
}

inline GridNetwork grid_network(const GridSpec& g) {
    GridNetwork n;
    n.demand = g.demand;
    auto node = [&](int r, int c) { return grid_junction(g, r, c); };
    n.junctions = g.rows * g.cols;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) n.numbers.push_back(node(r, c));
    std::sort(n.numbers.begin(), n.numbers.end());
    n.pipes.push_back({0, node(0, 0), 100.0, 16.0, false, 300.0});
    n.pipes.push_back({0, node(g.rows - 1, 0), 100.0, 16.0, true, 100.0});
    if (g.eps) {
        int corners[3] = {node(0, g.cols - 1), node(g.rows - 1, g.cols - 1),
                          node(g.rows / 2, g.cols / 2)};
        double start[3] = {280.0, 270.0, 275.0};
        for (int t = 0; t < 3; ++t) {
            n.pipes.push_back({0, corners[t], 100.0, 12.0, false, start[t]});
            n.tanks.push_back({int(n.pipes.size()), start[t], 300.0, 250.0, 40.0});
        }
    }
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            if (c + 1 < g.cols) add_grid_pipe(n, node(r, c), node(r, c + 1), 8.0);
            bool down = c % g.down_every == 0 || c == g.cols - 1;
            if (down && r + 1 < g.rows) add_grid_pipe(n, node(r, c), node(r + 1, c), 6.0);
        }
    return n;
}

// The pump curve: shutoff 333.33 ft, 250 ft at 1500 GPM, 0 ft at 3000 GPM.
// Written here in the narrow form, for grids within 9,999 junctions.
inline std::string grid_data_set(const GridSpec& g) {
    GridNetwork n = grid_network(g);
    std::ostringstream data;
    char line[128];
    std::snprintf(line, sizeof line, "%1d%4d%5d%5d%5d%5d%5d\n", g.eps ? 1 : 0, 1,
                  int(n.pipes.size()), n.junctions, 0, 0, 1);
    data << line << "GENERATED GRID FOR THE PEER COMPARISON\n\n\n";
    for (const GridPipe& p : n.pipes) {
        std::snprintf(line, sizeof line, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", p.n1,
                      p.n2, p.length, p.diameter, n.roughness, 0.0, p.pump ? -1.0 : 0.0, p.grade);
        data << line;
        if (p.pump) data << "    333.33      0.00    250.00   1500.00      0.00   3000.00\n";
    }
    for (int j : n.numbers) {
        std::snprintf(line, sizeof line, "%10.3f%10.3f%5d\n", n.demand, n.elevation, j);
        data << line;
    }
    data << "\n\n";
    if (g.eps) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%5d\n", 24.0, 1.0, int(n.tanks.size()));
        data << line;
        for (const GridTank& t : n.tanks) {
            std::snprintf(line, sizeof line, "%5d%10.2f%10.2f%10.2f%10.2f\n", t.pipe, t.high,
                          t.low, t.diameter, 0.0);
            data << line;
        }
    }
    data << "   -2.0000\n";
    return data.str();
}

// The same network for the peer: fixed grade nodes become reservoirs and
// tanks (bottom at the lowest water surface), the pump pipe a pump from
// the reservoir to an extra node followed by the pipe; the full node and
// link report is asked for.
inline std::string grid_inp(const GridSpec& g) {
    GridNetwork n = grid_network(g);
    std::ostringstream s;
    s << "[TITLE]\nGENERATED GRID FOR THE PEER COMPARISON\n\n[JUNCTIONS]\n";
    for (int j : n.numbers) s << "J" << j << " " << n.elevation << " " << n.demand << "\n";
    for (size_t i = 0; i < n.pipes.size(); ++i)
        if (n.pipes[i].pump) s << "P" << i + 1 << " " << n.elevation << " 0\n";
    s << "\n[RESERVOIRS]\n";
    std::vector<bool> tank(n.pipes.size() + 1, false);
    for (const GridTank& t : n.tanks) tank[size_t(t.pipe)] = true;
    for (size_t i = 0; i < n.pipes.size(); ++i)
        if (n.pipes[i].n1 == 0 && !tank[i + 1]) s << "F" << i + 1 << " " << n.pipes[i].grade << "\n";
    s << "\n[TANKS]\n";
    for (const GridTank& t : n.tanks)
        s << "F" << t.pipe << " " << t.low << " " << t.start - t.low << " 0 " << t.high - t.low
          << " " << t.diameter << " 0\n";
    s << "\n[PIPES]\n";
    for (size_t i = 0; i < n.pipes.size(); ++i) {
        const GridPipe& p = n.pipes[i];
        // Built by appends: GCC 12 at -O3 warns of an overlapping copy
        // (a false -Wrestrict) for a literal plus a temporary string.
        std::string from = p.n1 == 0 ? (p.pump ? "P" : "F") : "J";
        from += p.n1 == 0 ? std::to_string(i + 1) : std::to_string(p.n1);
        s << "L" << i + 1 << " " << from << " J" << p.n2 << " " << p.length << " " << p.diameter
          << " " << n.roughness << " 0 Open\n";
    }
    s << "\n[PUMPS]\n";
    for (size_t i = 0; i < n.pipes.size(); ++i)
        if (n.pipes[i].pump) s << "U" << i + 1 << " F" << i + 1 << " P" << i + 1 << " HEAD C1\n";
    s << "\n[CURVES]\nC1 0 333.33\nC1 1500 250\nC1 3000 0\n";
    s << "\n[TIMES]\nDuration " << (g.eps ? "24:00" : "0:00")
      << "\nHydraulic Timestep 1:00\nReport Timestep 1:00\n";
    s << "\n[OPTIONS]\nUnits GPM\nHeadloss H-W\n\n[REPORT]\nNodes All\nLinks All\n\n[END]\n";
    return s.str();
}

}  // namespace hydran::testing
