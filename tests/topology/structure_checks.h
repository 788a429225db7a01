// Independent checks of an equation structure: every row is the kind of
// path it claims to be, the rows together have full rank, and each loop
// is as short as the free pipes allowed.
#pragma once

#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "network/format_limits.h"
#include "network/model.h"
#include "tests/support/network_builder.h"

namespace hydran::testing {

// Ends of pipe p as graph nodes: junction indices, or a node of its own
// (NJ + p) for a fixed grade end, so that two fixed grade nodes differ.
inline int tail_node(const Model& m, int p) {
    return m.PipeTable.node1[p] != 0 ? m.PipeTable.node1[p] : m.junction_count + p;
}
inline int head_node(const Model& m, int p) {
    return m.PipeTable.node2[p] != 0 ? m.PipeTable.node2[p] : m.junction_count + p;
}

// Follows the signed entries as directed edges from `from`; returns the
// node reached when every entry has been used exactly once along one walk
// that visits no node twice (except a return to `from`), or -1.
inline int walk_row(const Model& m, const std::vector<int>& entries, int from) {
    std::map<int, int> leaving;  // node -> entry leaving it
    for (int e : entries) {
        int p = std::abs(e);
        int a = e > 0 ? tail_node(m, p) : head_node(m, p);
        if (leaving.count(a)) return -1;
        leaving[a] = e;
    }
    int x = from;
    std::size_t used = 0;
    std::map<int, bool> seen;
    while (leaving.count(x)) {
        if (seen[x]) return -1;
        seen[x] = true;
        int e = leaving[x];
        int p = std::abs(e);
        x = e > 0 ? head_node(m, p) : tail_node(m, p);
        ++used;
        if (x == from) break;
    }
    return used == entries.size() ? x : -1;
}

// Empty string when the structure is sound, otherwise what is wrong.
inline std::string structure_fault(const Model& m, const std::vector<std::vector<int>>& junction_rows) {
    const int nj = m.junction_count, np = m.pipe_count, nf = m.fgn_count;
    if (m.equation_count != np) return "row count " + std::to_string(m.equation_count);
    if (m.JunctionTable.first_link[np + 1] != m.incidence_count + 1) return "end mark";
    for (int r = 1; r <= np; ++r) {
        auto entries = row(m, r);
        if (entries.empty()) return "empty row " + std::to_string(r);
        for (std::size_t k = 1; k < entries.size(); ++k)
            if (std::abs(entries[k]) <= std::abs(entries[k - 1]))
                return "order in row " + std::to_string(r);
    }
    for (int j = 1; j <= nj; ++j)
        if (row(m, j) != junction_rows[static_cast<std::size_t>(j)])
            return "junction row " + std::to_string(j);
    for (int k = 1; k <= nf - 1; ++k) {
        int root = m.PseudoLoopTable.root_pipe[k], end = m.PseudoLoopTable.fgn_pipe[k];
        // Within the classic capacity every pseudo-loop starts at the first
        // fixed grade pipe; beyond it at any fixed grade pipe.
        if (np <= CLASSIC_PIPE_CAPACITY ? root != m.first_fgn_pipe
                                        : m.PipeTable.node1[root] != 0 && m.PipeTable.node2[root] != 0)
            return "root pipe " + std::to_string(k);
        if (walk_row(m, row(m, nj + k), nj + root) != nj + end)
            return "pseudo-loop path " + std::to_string(k);
    }
    for (int r = nj + nf; r <= np; ++r) {
        auto entries = row(m, r);
        int start = entries[0] > 0 ? tail_node(m, entries[0]) : head_node(m, std::abs(entries[0]));
        if (start > nj || walk_row(m, entries, start) != start)
            return "loop path in row " + std::to_string(r);
    }
    return {};
}

inline std::vector<std::vector<int>> junction_rows_of(const Model& m) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(m.junction_count + 1));
    for (int j = 1; j <= m.junction_count; ++j) rows[static_cast<std::size_t>(j)] = row(m, j);
    return rows;
}

// Rank of the NP x NP matrix of all rows (entries +-1) over the integers
// modulo a large prime; NP means the rows determine every pipe flow.
inline int structure_rank(const Model& m) {
    const long long P = 1000000007LL;
    const int np = m.pipe_count;
    std::vector<std::vector<long long>> a(static_cast<std::size_t>(np),
                                          std::vector<long long>(static_cast<std::size_t>(np), 0));
    for (int r = 1; r <= np; ++r)
        for (int e : row(m, r))
            a[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(std::abs(e) - 1)] =
                e > 0 ? 1 : P - 1;
    auto power = [&](long long b, long long x) {
        long long res = 1;
        for (b %= P; x; x >>= 1, b = b * b % P)
            if (x & 1) res = res * b % P;
        return res;
    };
    int rank = 0;
    for (int c = 0; c < np && rank < np; ++c) {
        int piv = -1;
        for (int r = rank; r < np; ++r)
            if (a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 0) { piv = r; break; }
        if (piv < 0) continue;
        std::swap(a[static_cast<std::size_t>(piv)], a[static_cast<std::size_t>(rank)]);
        auto& pr = a[static_cast<std::size_t>(rank)];
        long long inv = power(pr[static_cast<std::size_t>(c)], P - 2);
        for (int r = 0; r < np; ++r) {
            auto& rr = a[static_cast<std::size_t>(r)];
            if (r == rank || rr[static_cast<std::size_t>(c)] == 0) continue;
            long long f = rr[static_cast<std::size_t>(c)] * inv % P;
            for (int k = c; k < np; ++k)
                rr[static_cast<std::size_t>(k)] =
                    ((rr[static_cast<std::size_t>(k)] - f * pr[static_cast<std::size_t>(k)]) % P + P) % P;
        }
        ++rank;
    }
    return rank;
}

// The loops the search must find, computed by brute force on the model as
// the input left it: chords in ascending index among the pipes still free,
// each with the fewest pipes of any loop of free pipes through it, and the
// pipes that can lie on no loop dropped after each step.
struct ExpectedLoop {
    int chord;
    int length;
};
inline std::vector<ExpectedLoop> expected_loops(const Model& m) {
    const int np = m.pipe_count, nj = m.junction_count;
    std::vector<bool> free_pipe(static_cast<std::size_t>(np + 1), false);
    for (int p = 1; p <= np; ++p)
        free_pipe[static_cast<std::size_t>(p)] = m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0;
    auto drop_dead_ends = [&] {
        for (bool again = true; again;) {
            again = false;
            for (int j = 1; j <= nj; ++j) {
                int count = 0, last = 0;
                for (int p = 1; p <= np; ++p)
                    if (free_pipe[static_cast<std::size_t>(p)] &&
                        (m.PipeTable.node1[p] == j || m.PipeTable.node2[p] == j)) {
                        ++count;
                        last = p;
                    }
                if (count == 1) {
                    free_pipe[static_cast<std::size_t>(last)] = false;
                    again = true;
                }
            }
        }
    };
    std::vector<ExpectedLoop> loops;
    drop_dead_ends();
    for (int p0 = 1; p0 <= np; ++p0) {
        if (!free_pipe[static_cast<std::size_t>(p0)]) continue;
        free_pipe[static_cast<std::size_t>(p0)] = false;
        std::vector<int> dist(static_cast<std::size_t>(nj + 1), -1);
        std::queue<int> q;
        int from = m.PipeTable.node2[p0], to = m.PipeTable.node1[p0];
        dist[static_cast<std::size_t>(from)] = 0;
        q.push(from);
        while (!q.empty()) {
            int x = q.front();
            q.pop();
            for (int p = 1; p <= np; ++p) {
                if (!free_pipe[static_cast<std::size_t>(p)]) continue;
                int y = m.PipeTable.node1[p] == x ? m.PipeTable.node2[p]
                        : m.PipeTable.node2[p] == x ? m.PipeTable.node1[p] : 0;
                if (y == 0 || dist[static_cast<std::size_t>(y)] >= 0) continue;
                dist[static_cast<std::size_t>(y)] = dist[static_cast<std::size_t>(x)] + 1;
                q.push(y);
            }
        }
        if (dist[static_cast<std::size_t>(to)] >= 0) loops.push_back({p0, dist[static_cast<std::size_t>(to)] + 1});
        drop_dead_ends();
    }
    return loops;
}

}  // namespace hydran::testing
