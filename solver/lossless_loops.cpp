#include "solver/lossless_loops.h"

#include <algorithm>
#include <vector>

#include "solver/hydraulics.h"

namespace hydran {

namespace {

// Groups of junctions joined by lossless open pipes; group 0 holds every
// fixed grade node, as their grades are all fixed.
class LosslessGroups {
public:
    explicit LosslessGroups(int junctions) : parent_(static_cast<std::size_t>(junctions) + 1) {
        for (int j = 0; j <= junctions; ++j) parent_[static_cast<std::size_t>(j)] = j;
    }
    int root(int j) {
        while (parent_[static_cast<std::size_t>(j)] != j) {
            auto& up = parent_[static_cast<std::size_t>(j)];
            up = parent_[static_cast<std::size_t>(up)];
            j = up;
        }
        return j;
    }
    // Joins the groups of a and b; false when they were one group already.
    bool join(int a, int b) {
        a = root(a);
        b = root(b);
        if (a == b) return false;
        parent_[static_cast<std::size_t>(a < b ? b : a)] = a < b ? a : b;
        return true;
    }

private:
    std::vector<int32_t> parent_;
};

bool node_in_range(const Model& m, int node) { return node >= 0 && node <= m.junction_count; }

}  // namespace

int pipe_closing_lossless_loop(const Model& m) {
    if (m.junction_count < 0) return 0;
    LosslessGroups groups(m.junction_count);
    const int pipes = std::min(m.pipe_count, m.PipeTable.closed.capacity());
    for (int p = 1; p <= pipes; ++p) {
        if (m.PipeTable.closed[p] == 1 || !loses_no_head(m, p)) continue;
        int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
        if (!node_in_range(m, a) || !node_in_range(m, b)) continue;
        if (!groups.join(a, b)) return p;
    }
    return 0;
}

}  // namespace hydran
