// Loop-flow systems of generated pipe networks, shaped like the program's
// own: one continuity row per junction (+1 for a pipe leaving, -1 for a pipe
// entering), one row per pseudo-loop between fixed grade nodes, one row per
// independent loop, every row in ascending pipe index; loop rows carry
// positive coefficients times the orientation of the pipe in the loop.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "solver/matx10/matx10.h"

namespace matx_test {

// Nodes 1..junctions are junctions, junctions+1..junctions+reservoirs are
// fixed grade nodes. Pipe p (1-based) runs from pipes[p-1].first to .second.
struct Network {
    int junctions = 0;
    int reservoirs = 0;
    std::vector<std::pair<int, int>> pipes;
    std::vector<std::vector<int>> loops;  // signed pipe indices; empty = use a BFS cycle basis
};

// A matrix in compressed rows, 1-based like the solver's input.
struct Sparse {
    int n = 0;
    std::vector<int> start;   // start[1..n+1]
    std::vector<int> column;  // column[1..nnz]
    std::vector<float> value; // value[1..nnz]
    int entries() const { return start[static_cast<std::size_t>(n + 1)] - 1; }
};

inline float uniform(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

inline void add_pipe(Network& net, int a, int b, std::mt19937& rng) {
    if (rng() & 1u) std::swap(a, b);
    net.pipes.emplace_back(a, b);
}

// Signed pipe index of pipe p walked from node x.
inline int oriented(const Network& net, int p, int x) {
    return net.pipes[static_cast<std::size_t>(p - 1)].first == x ? p : -p;
}

// Square-ish grid of a x b junctions; reservoirs attached along the first
// row. With face_loops the loop rows are the grid cells (the shortest
// loops), otherwise a BFS cycle basis is used.
// With triangles every cell also gets a diagonal pipe, and the cell loops
// become its two triangles.
inline Network grid_network(int a, int b, int reservoirs, bool face_loops, std::mt19937& rng,
                            bool triangles = false) {
    Network net;
    net.junctions = a * b;
    net.reservoirs = reservoirs;
    auto id = [b](int i, int j) { return i * b + j + 1; };
    std::vector<int> right(static_cast<std::size_t>(a * b + 1)), down(right.size());
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j) {
            if (j + 1 < b) {
                add_pipe(net, id(i, j), id(i, j + 1), rng);
                right[static_cast<std::size_t>(id(i, j))] = static_cast<int>(net.pipes.size());
            }
            if (i + 1 < a) {
                add_pipe(net, id(i, j), id(i + 1, j), rng);
                down[static_cast<std::size_t>(id(i, j))] = static_cast<int>(net.pipes.size());
            }
        }
    std::vector<int> diagonal(right.size());
    if (triangles)
        for (int i = 0; i + 1 < a; ++i)
            for (int j = 0; j + 1 < b; ++j) {
                add_pipe(net, id(i, j), id(i + 1, j + 1), rng);
                diagonal[static_cast<std::size_t>(id(i, j))] = static_cast<int>(net.pipes.size());
            }
    for (int k = 0; k < reservoirs; ++k)
        add_pipe(net, net.junctions + k + 1, id(0, (k * (b - 1)) / std::max(1, reservoirs - 1)), rng);
    if (face_loops && triangles) {
        for (int i = 0; i + 1 < a; ++i)
            for (int j = 0; j + 1 < b; ++j) {
                const int n00 = id(i, j), n01 = id(i, j + 1), n10 = id(i + 1, j), n11 = id(i + 1, j + 1);
                const int d = diagonal[static_cast<std::size_t>(n00)];
                net.loops.push_back({oriented(net, right[static_cast<std::size_t>(n00)], n00),
                                     oriented(net, down[static_cast<std::size_t>(n01)], n01),
                                     oriented(net, d, n11)});
                net.loops.push_back({oriented(net, d, n00),
                                     -oriented(net, right[static_cast<std::size_t>(n10)], n10),
                                     -oriented(net, down[static_cast<std::size_t>(n00)], n00)});
            }
    } else if (face_loops) {
        for (int i = 0; i + 1 < a; ++i)
            for (int j = 0; j + 1 < b; ++j) {
                const int n00 = id(i, j), n01 = id(i, j + 1), n10 = id(i + 1, j);
                std::vector<int> loop = {
                    oriented(net, right[static_cast<std::size_t>(n00)], n00),
                    oriented(net, down[static_cast<std::size_t>(n01)], n01),
                    -oriented(net, right[static_cast<std::size_t>(n10)], n10),
                    -oriented(net, down[static_cast<std::size_t>(n00)], n00)};
                net.loops.push_back(loop);
            }
    }
    return net;
}

// A grid of rows x cols junctions linked along every row and down every
// `down_every`-th column and the last one, fed at both ends of its first
// column; its loops are the cells between linked columns (the shape the
// program's loop search gives such a grid), walked right along the upper
// row, down, back along the lower row and up.
inline Network comb_grid(int rows, int cols, int down_every, std::mt19937& rng) {
    Network net;
    net.junctions = rows * cols;
    net.reservoirs = 2;
    auto node = [&](int r, int c) { return r * cols + c + 1; };
    auto is_down = [&](int c) { return c % down_every == 0 || c == cols - 1; };
    std::vector<int> right(static_cast<std::size_t>(net.junctions + 1)), down(right.size());
    auto pipe = [&](int a, int b) {
        add_pipe(net, a, b, rng);
        return static_cast<int>(net.pipes.size());
    };
    pipe(net.junctions + 1, node(0, 0));
    pipe(net.junctions + 2, node(rows - 1, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) right[static_cast<std::size_t>(node(r, c))] = pipe(node(r, c), node(r, c + 1));
            if (is_down(c) && r + 1 < rows) down[static_cast<std::size_t>(node(r, c))] = pipe(node(r, c), node(r + 1, c));
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int a = 0; a < cols - 1;) {
            int b = a + 1;
            while (!is_down(b)) ++b;
            std::vector<int> loop;
            auto walk = [&](int p, int from) { loop.push_back(oriented(net, p, from)); };
            for (int c = a; c < b; ++c) walk(right[static_cast<std::size_t>(node(r, c))], node(r, c));
            walk(down[static_cast<std::size_t>(node(r, b))], node(r, b));
            for (int c = b; c > a; --c) walk(right[static_cast<std::size_t>(node(r + 1, c - 1))], node(r + 1, c));
            walk(down[static_cast<std::size_t>(node(r, a))], node(r + 1, a));
            net.loops.push_back(loop);
            a = b;
        }
    return net;
}

// Random points in the unit square joined by short pipes: a nearest-neighbour
// spanning tree plus the next shortest links up to `pipe_count` pipes.
inline Network planar_network(int junctions, int pipe_count, int reservoirs, std::mt19937& rng) {
    Network net;
    net.junctions = junctions;
    net.reservoirs = reservoirs;
    std::vector<float> x(static_cast<std::size_t>(junctions + 1)), y(x.size());
    for (int i = 1; i <= junctions; ++i) {
        x[static_cast<std::size_t>(i)] = uniform(rng, 0, 1);
        y[static_cast<std::size_t>(i)] = uniform(rng, 0, 1);
    }
    struct Link { float d; int a, b; };
    std::vector<Link> links;
    for (int i = 1; i <= junctions; ++i) {
        std::vector<std::pair<float, int>> near;
        for (int j = 1; j <= junctions; ++j)
            if (j != i) {
                const float dx = x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)];
                const float dy = y[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(j)];
                near.emplace_back(dx * dx + dy * dy, j);
            }
        const std::size_t keep = std::min<std::size_t>(8, near.size());
        std::partial_sort(near.begin(), near.begin() + static_cast<long>(keep), near.end());
        for (std::size_t k = 0; k < keep; ++k)
            if (i < near[k].second) links.push_back({near[k].first, i, near[k].second});
    }
    std::sort(links.begin(), links.end(), [](const Link& p, const Link& q) { return p.d < q.d; });
    std::vector<int> parent(static_cast<std::size_t>(junctions + 1)), degree(parent.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        return i;
    };
    std::vector<bool> used(links.size());
    int components = junctions;
    for (std::size_t k = 0; k < links.size() && components > 1; ++k) {
        const int ra = find(links[k].a), rb = find(links[k].b);
        if (ra == rb) continue;
        parent[static_cast<std::size_t>(ra)] = rb;
        --components;
        used[k] = true;
        add_pipe(net, links[k].a, links[k].b, rng);
        ++degree[static_cast<std::size_t>(links[k].a)];
        ++degree[static_cast<std::size_t>(links[k].b)];
    }
    // A nearest-neighbour graph can fall apart into clusters; join them.
    for (int i = 2; i <= junctions; ++i)
        if (find(i) != find(1)) {
            parent[static_cast<std::size_t>(find(i))] = find(1);
            add_pipe(net, 1, i, rng);
        }
    for (std::size_t k = 0; k < links.size(); ++k) {
        if (static_cast<int>(net.pipes.size()) + reservoirs >= pipe_count) break;
        if (used[k] || degree[static_cast<std::size_t>(links[k].a)] >= 6 ||
            degree[static_cast<std::size_t>(links[k].b)] >= 6)
            continue;
        add_pipe(net, links[k].a, links[k].b, rng);
        ++degree[static_cast<std::size_t>(links[k].a)];
        ++degree[static_cast<std::size_t>(links[k].b)];
    }
    for (int k = 1; k <= reservoirs; ++k)
        add_pipe(net, junctions + k, 1 + static_cast<int>(rng() % static_cast<unsigned>(junctions)), rng);
    return net;
}

// Long branched network: mostly chains, a few side branches, and a few
// cross links that close loops.
inline Network branched_network(int junctions, int loops, int reservoirs, std::mt19937& rng) {
    Network net;
    net.junctions = junctions;
    net.reservoirs = reservoirs;
    std::vector<int> degree(static_cast<std::size_t>(junctions + 1));
    for (int i = 2; i <= junctions; ++i) {
        int p = i - 1;
        if (rng() % 10 < 2 || degree[static_cast<std::size_t>(p)] >= 3)
            p = 1 + static_cast<int>(rng() % static_cast<unsigned>(i - 1));
        add_pipe(net, p, i, rng);
        ++degree[static_cast<std::size_t>(p)];
        ++degree[static_cast<std::size_t>(i)];
    }
    for (int k = 0; k < loops; ++k) {
        const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(junctions - 20));
        const int b = a + 5 + static_cast<int>(rng() % 15u);
        add_pipe(net, a, b, rng);
    }
    for (int k = 1; k <= reservoirs; ++k)
        add_pipe(net, junctions + k, 1 + static_cast<int>(rng() % static_cast<unsigned>(junctions)), rng);
    return net;
}

// Pseudo-loops (tree paths from the first fixed grade node to each other
// one) and, unless the network brings its own, a BFS cycle basis.
inline std::vector<std::vector<int>> loop_rows(const Network& net) {
    const int nodes = net.junctions + net.reservoirs;
    std::vector<std::vector<int>> adj(static_cast<std::size_t>(nodes + 1));
    for (std::size_t p = 0; p < net.pipes.size(); ++p) {
        adj[static_cast<std::size_t>(net.pipes[p].first)].push_back(static_cast<int>(p + 1));
        adj[static_cast<std::size_t>(net.pipes[p].second)].push_back(static_cast<int>(p + 1));
    }
    const int root = net.reservoirs > 0 ? net.junctions + 1 : 1;
    std::vector<int> up(static_cast<std::size_t>(nodes + 1), 0), depth(up.size(), -1);
    std::vector<bool> tree(net.pipes.size() + 1, false);
    std::queue<int> q;
    q.push(root);
    depth[static_cast<std::size_t>(root)] = 0;
    auto other = [&](int p, int x) {
        const auto& e = net.pipes[static_cast<std::size_t>(p - 1)];
        return e.first == x ? e.second : e.first;
    };
    while (!q.empty()) {
        const int x = q.front();
        q.pop();
        for (int p : adj[static_cast<std::size_t>(x)]) {
            const int y = other(p, x);
            if (depth[static_cast<std::size_t>(y)] >= 0) continue;
            depth[static_cast<std::size_t>(y)] = depth[static_cast<std::size_t>(x)] + 1;
            up[static_cast<std::size_t>(y)] = p;
            tree[static_cast<std::size_t>(p)] = true;
            q.push(y);
        }
    }
    // Path u -> v through the tree, as signed pipes in walking direction.
    auto tree_path = [&](int u, int v) {
        std::vector<int> from_u, from_v;
        while (u != v) {
            if (depth[static_cast<std::size_t>(u)] >= depth[static_cast<std::size_t>(v)]) {
                const int p = up[static_cast<std::size_t>(u)];
                from_u.push_back(oriented(net, p, u));
                u = other(p, u);
            } else {
                const int p = up[static_cast<std::size_t>(v)];
                const int w = other(p, v);
                from_v.push_back(oriented(net, p, w));
                v = w;
            }
        }
        from_u.insert(from_u.end(), from_v.rbegin(), from_v.rend());
        return from_u;
    };
    std::vector<std::vector<int>> rows;
    for (int k = 2; k <= net.reservoirs; ++k) rows.push_back(tree_path(root, net.junctions + k));
    if (!net.loops.empty()) {
        rows.insert(rows.end(), net.loops.begin(), net.loops.end());
    } else {
        for (int p = 1; p <= static_cast<int>(net.pipes.size()); ++p) {
            if (tree[static_cast<std::size_t>(p)]) continue;
            const auto& e = net.pipes[static_cast<std::size_t>(p - 1)];
            std::vector<int> loop = tree_path(e.second, e.first);
            loop.push_back(p);
            rows.push_back(loop);
        }
    }
    return rows;
}

// A matrix given row by row as (column, value) pairs, kept in the order
// given (so that badly ordered rows can be built too).
inline Sparse from_rows(const std::vector<std::vector<std::pair<int, float>>>& rows) {
    Sparse a;
    a.n = static_cast<int>(rows.size());
    a.start.assign(static_cast<std::size_t>(a.n + 2), 0);
    a.column.push_back(0);
    a.value.push_back(0.0f);
    for (int i = 1; i <= a.n; ++i) {
        a.start[static_cast<std::size_t>(i)] = static_cast<int>(a.column.size());
        for (const auto& [c, v] : rows[static_cast<std::size_t>(i - 1)]) {
            a.column.push_back(c);
            a.value.push_back(v);
        }
    }
    a.start[static_cast<std::size_t>(a.n + 1)] = static_cast<int>(a.column.size());
    return a;
}

// The linear system of one trial: junction rows of +-1, then the loop rows
// with coefficients in [lo, hi] times the orientation.
inline Sparse loop_flow_system(const Network& net, std::mt19937& rng, float lo = 0.5f,
                               float hi = 50.0f) {
    std::vector<std::vector<std::pair<int, float>>> rows(static_cast<std::size_t>(net.junctions));
    for (std::size_t p = 0; p < net.pipes.size(); ++p) {
        const int pipe = static_cast<int>(p + 1);
        const auto [a, b] = net.pipes[p];
        if (a <= net.junctions) rows[static_cast<std::size_t>(a - 1)].emplace_back(pipe, 1.0f);
        if (b <= net.junctions) rows[static_cast<std::size_t>(b - 1)].emplace_back(pipe, -1.0f);
    }
    for (const auto& loop : loop_rows(net)) {
        std::vector<std::pair<int, float>> row;
        for (int sp : loop)
            row.emplace_back(std::abs(sp), (sp > 0 ? 1.0f : -1.0f) * uniform(rng, lo, hi));
        rows.push_back(row);
    }
    for (auto& row : rows) std::sort(row.begin(), row.end());
    return from_rows(rows);
}

// Loads a matrix into the solver's input arrays; false if it does not fit.
inline bool load(const Sparse& a, hydran::FactorStore& store, hydran::LineTable& lines) {
    if (a.entries() > store.matrix_space || a.n > lines.max_equations()) return false;
    for (int e = 1; e <= a.entries(); ++e) {
        store.val(e) = a.value[static_cast<std::size_t>(e)];
        store.column_link(e) = static_cast<hydran::MatxInt>(a.column[static_cast<std::size_t>(e)]);
    }
    for (int i = 1; i <= a.n + 1; ++i)
        lines.at(1, i) = static_cast<hydran::MatxInt>(a.start[static_cast<std::size_t>(i)]);
    return true;
}

// Row provider over a Sparse matrix.
struct SparseRows {
    const Sparse* a;
    void operator()(int, std::span<float> w, int i) const {
        for (int e = a->start[static_cast<std::size_t>(i)]; e < a->start[static_cast<std::size_t>(i + 1)]; ++e)
            w[static_cast<std::size_t>(a->column[static_cast<std::size_t>(e)])] = a->value[static_cast<std::size_t>(e)];
    }
};

}  // namespace matx_test
