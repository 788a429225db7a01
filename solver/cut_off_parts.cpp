#include "solver/cut_off_parts.h"

#include <algorithm>
#include <vector>

#include "network/tanks.h"
#include "topology/topology.h"

namespace hydran {

namespace {

// An end of a line is fed when it is a fixed grade node (a tank, a
// reservoir or a PRV's setting) or a junction that the open-path search
// reached.
bool end_fed(const Model& m, int node) { return node == 0 || m.topo.node_visited[node] == 1; }

// A closed line whose state the trials decide on again: a full or empty
// tank's line, or a check valve (a curve pump line among them).
void collect_rule_closed_lines(const Model& m, std::span<const int> keep_closed, std::vector<int>& lines) {
    auto usable = [&](int p) {
        return m.PipeTable.closed[p] == 1 &&
               std::find(keep_closed.begin(), keep_closed.end(), p) == keep_closed.end();
    };
    for (int k = 1; k <= tank_limit(m.tank_count); ++k) {
        if (m.TankTable.status[k] == TANK_NORMAL) continue;
        const int p = tank_pipe(m, k);
        if (p != 0 && usable(p)) lines.push_back(p);
    }
    for (int p = 1; p <= m.pipe_count && p <= MAXPIPE; ++p)
        if (m.PipeTable.type_code[p] == 1 && usable(p)) lines.push_back(p);
}

// Opens the lines that lead from a fed end into a cut-off junction, after
// the search marked the fed junctions. Returns how many it opened.
int open_border_lines(Model& m, const std::vector<int>& lines, std::vector<int>& opened) {
    int count = 0;
    for (int p : lines) {
        if (m.PipeTable.closed[p] != 1) continue;
        const int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
        if (a < 0 || b < 0 || a > m.junction_count || b > m.junction_count) continue;
        if (end_fed(m, a) == end_fed(m, b)) continue;
        m.PipeTable.closed[p] = 0;
        opened.push_back(p);
        ++count;
    }
    return count;
}

}  // namespace

bool open_lines_into_cut_off_junctions(Model& m, std::span<const int> keep_closed) {
    if (mark_fed_junctions(m) == m.junction_count) return false;
    std::vector<int> lines, opened;
    collect_rule_closed_lines(m, keep_closed, lines);
    // A part behind two such lines in a row is reached by the second pass.
    while (open_border_lines(m, lines, opened) > 0) {
        if (mark_fed_junctions(m) == m.junction_count) return true;
    }
    for (int p : opened) m.PipeTable.closed[p] = 1;
    return false;
}

}  // namespace hydran
