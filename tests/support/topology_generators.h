// Network generators for the topology tests and the benchmark. Node
// numbers are spread out (5, 8, 11, ...) so that junction indices differ
// from node numbers; pipe order and pipe directions are shuffled.
#pragma once

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/network_builder.h"

namespace hydran::testing {

inline int grid_node(int base, int cols, int r, int c) { return base + 3 * (r * cols + c); }

// Pipes of a rows x cols grid of junctions (no fixed grade pipes).
inline std::vector<PipeSpec> grid_pipes(int rows, int cols, int base = 5) {
    std::vector<PipeSpec> pipes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) pipes.push_back({grid_node(base, cols, r, c), grid_node(base, cols, r, c + 1)});
            if (r + 1 < rows) pipes.push_back({grid_node(base, cols, r, c), grid_node(base, cols, r + 1, c)});
        }
    return pipes;
}

// Random pipe order and random directions (fixed grade and PRV pipes keep
// their ends: a PRV line runs from upstream to downstream).
inline void shuffle_pipes(std::vector<PipeSpec>& pipes, unsigned seed) {
    std::mt19937 rng(seed);
    std::shuffle(pipes.begin(), pipes.end(), rng);
    for (auto& p : pipes)
        if (!p.prv && (rng() & 1u)) std::swap(p.n1, p.n2);
}

// A grid with reservoirs at the given cells (row-major cell numbers).
inline std::vector<PipeSpec> grid_network(int rows, int cols, const std::vector<int>& reservoir_cells,
                                          unsigned seed) {
    auto pipes = grid_pipes(rows, cols);
    for (int cell : reservoir_cells) pipes.push_back({0, grid_node(5, cols, cell / cols, cell % cols)});
    shuffle_pipes(pipes, seed);
    return pipes;
}

// A random tree of n junctions with reservoirs at `reservoirs` junctions.
inline std::vector<PipeSpec> tree_network(int n, int reservoirs, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<PipeSpec> pipes;
    for (int k = 1; k < n; ++k) {
        int parent = static_cast<int>(rng() % static_cast<unsigned>(k));
        pipes.push_back({5 + 3 * parent, 5 + 3 * k});
    }
    for (int r = 0; r < reservoirs; ++r) pipes.push_back({5 + 3 * static_cast<int>(rng() % static_cast<unsigned>(n)), 0});
    shuffle_pipes(pipes, seed + 1);
    return pipes;
}

// Two pressure zones (grids) joined by PRV lines and closed lines, with a
// reservoir in the upper zone and one more in the lower zone if asked.
inline std::vector<PipeSpec> prv_zone_network(int size, int prvs, bool lower_reservoir, unsigned seed) {
    auto pipes = grid_pipes(size, size, 5);
    auto lower = grid_pipes(size, size, 1000);
    pipes.insert(pipes.end(), lower.begin(), lower.end());
    for (int k = 0; k < prvs; ++k) {
        int cell = (k * 3) % (size * size);
        pipes.push_back({grid_node(5, size, cell / size, cell % size),
                         grid_node(1000, size, cell / size, cell % size), true, false});
    }
    pipes.push_back({grid_node(5, size, size - 1, size - 1), grid_node(1000, size, 0, 0), false, true});
    pipes.push_back({grid_node(5, size, 0, size - 1), grid_node(1000, size, size - 1, 0), false, true});
    pipes.push_back({0, 5});
    if (lower_reservoir) pipes.push_back({grid_node(1000, size, size - 1, size - 1), 0});
    shuffle_pipes(pipes, seed);
    return pipes;
}

}  // namespace hydran::testing
