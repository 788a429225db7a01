#include "solver/cut_off_zones.h"

#include <algorithm>

#include "solver/assembly.h"
#include "topology/topology.h"

namespace hydran {

namespace {

bool is_junction(const Model& m, int node) { return node >= 1 && node <= m.junction_count; }

// A closed line between a fed junction and a cut-off one, after the
// open-path search marked the fed junctions; 0 when none is left.
int closed_line_into_cut_off_part(const Model& m) {
    const int pipes = std::min(m.pipe_count, m.PipeTable.closed.capacity());
    for (int p = 1; p <= pipes; ++p) {
        if (m.PipeTable.closed[p] != 1) continue;
        const int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
        if (!is_junction(m, a) || !is_junction(m, b)) continue;
        if ((m.topo.node_visited[a] == 1) != (m.topo.node_visited[b] == 1)) return p;
    }
    return 0;
}

// Takes line p out of the rule of the check valves for this pattern, in
// the state it has: a plain pipe when open, a closed line when closed.
void hold_line(Model& m, SolverWork& w, int p) {
    w.held_lines.push_back(p);
    w.held_types.push_back(m.PipeTable.type_code[p]);
    m.PipeTable.type_code[p] = m.PipeTable.closed[p] == 1 ? 2 : 0;
}

// A part left out draws nothing, so the head across a check valve at its
// junctions is zero but for rounding, which would open and close the
// valve at every trial: such valves keep their state.
void hold_check_valves_at_cut_off_junctions(Model& m, SolverWork& w) {
    const int pipes = std::min(m.pipe_count, m.PipeTable.closed.capacity());
    auto cut = [&](int node) { return is_junction(m, node) && m.topo.cut_off[node] == 1; };
    for (int p = 1; p <= pipes; ++p)
        if (m.PipeTable.type_code[p] == 1 && (cut(m.PipeTable.node1[p]) || cut(m.PipeTable.node2[p])))
            hold_line(m, w, p);
}

// Opens closed line p as a bridge, a plain pipe for the trials.
void open_bridge(Model& m, SolverWork& w, int p) {
    if (std::find(w.held_lines.begin(), w.held_lines.end(), p) == w.held_lines.end()) hold_line(m, w, p);
    w.bridges.push_back(p);
    m.PipeTable.closed[p] = 0;
    m.PipeTable.type_code[p] = 0;
}

}  // namespace

void clear_cut_off_marks(Model& m) {
    if (m.topo.cut_off_count == 0) return;
    const int nj = std::min(m.junction_count, m.topo.cut_off.capacity());
    for (int j = 1; j <= nj; ++j) m.topo.cut_off[j] = 0;
    m.topo.cut_off_count = 0;
}

void close_bridges(Model& m, SolverWork& w) {
    for (std::size_t k = 0; k < w.held_lines.size(); ++k) m.PipeTable.type_code[w.held_lines[k]] = w.held_types[k];
    for (int p : w.bridges) {
        m.PipeTable.closed[p] = 1;
        m.PipeTable.flow[p] = 0.0f;
    }
    if (!w.bridges.empty() || !w.held_lines.empty()) m.topology_changed = 1;
    w.bridges.clear();
    w.held_lines.clear();
    w.held_types.clear();
}

void bridge_cut_off_parts(Model& m, SolverWork& w) {
    if (m.cut_off_goes_on == 0) return;
    close_bridges(m, w);
    clear_cut_off_marks(m);
    if (mark_fed_junctions(m) == m.junction_count) return;
    const int nj = std::min(m.junction_count, m.topo.cut_off.capacity());
    for (int j = 1; j <= nj; ++j) {
        if (m.topo.node_visited[j] == 1) continue;
        m.topo.cut_off[j] = 1;
        ++m.topo.cut_off_count;
    }
    // Each bridge joins one more part; a part behind another is reached
    // once the one before it hangs from the fed network.
    hold_check_valves_at_cut_off_junctions(m, w);
    while (int p = closed_line_into_cut_off_part(m)) {
        open_bridge(m, w, p);
        if (mark_fed_junctions(m) == m.junction_count) break;
    }
    m.topology_changed = 1;
}

void report_cut_off_junctions(Model& m, FileUnits& io) {
    if (m.topo.cut_off_count == 0) return;
    auto& t = m.topo;
    t.disconnected_count = 0;
    const int nj = std::min(m.junction_count, t.cut_off.capacity());
    for (int j = 1; j <= nj; ++j)
        if (t.cut_off[j] == 1) t.disconnected_list[++t.disconnected_count] = m.JunctionTable.number[j];
    report_separation(m, io);
    io.write(UNIT_REPORT, "(/' *** THEIR DEMANDS ARE NOT SUPPLIED IN THIS SOLUTION - THE RUN GOES ON ***')");
}

}  // namespace hydran
