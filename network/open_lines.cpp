#include "network/open_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "network/input.h"
#include "network/input_checks.h"

namespace hydran {

namespace {

// The valve line, its upstream and its downstream junction: where one of
// them is missing the valve gets no open line.
struct ValveEnds {
    int line = 0, upstream = 0, downstream = 0;
};

// A PRV's line runs from its fixed grade node to the junction it feeds,
// and stands in the row of the junction upstream of it, the junction of
// its record.
ValveEnds prv_ends(const Model& m, int k) {
    ValveEnds e;
    e.line = pipe_index_of(m, m.PrvTable.line[k]);
    if (e.line == 0) return e;
    e.upstream = junction_index_of(m, m.PrvTable.junction[k]);
    e.downstream = m.PipeTable.node2[e.line];
    return e;
}

// A PSV's line runs from the junction upstream of it to its fixed grade
// node, and stands in the row of the junction it feeds.
ValveEnds psv_ends(const Model& m, int k) {
    ValveEnds e;
    e.line = m.ValveTable.pipe[k];
    if (e.line == 0) return e;
    e.upstream = m.PipeTable.node1[e.line];
    e.downstream = m.ValveTable.fed_junction[k];
    return e;
}

// Line p, a copy of valve line v from its upstream to its downstream
// junction, closed. It carries the valve line's number for the console
// lines of its switches, but no number refers to it.
void enter_open_line(Model& m, int p, const ValveEnds& e) {
    auto& t = m.PipeTable;
    const int v = e.line;
    t.number[p] = t.number[v];
    t.node1[p] = e.upstream;
    t.node2[p] = e.downstream;
    t.closed[p] = 1;
    t.pump_index[p] = 0;
    t.type_code[p] = 0;
    t.topo_mark[p] = 0;
    t.valve_index[p] = 0;
    for (Table<float>* c : {&t.length, &t.diameter, &t.roughness, &t.resistance, &t.minor_coef, &t.minor_k})
        (*c)[p] = (*c)[v];
    t.fixed_grade[p] = 0.0f;
    t.flow[p] = 0.0f;
    t.head_drop[p] = 0.0f;
}

}  // namespace

void add_open_lines(Model& m) {
    if (m.inp_head_loss == 0 || m.equation_file_mode != 0 || m.stop_flag != 0 || !m.open_lines.empty() ||
        m.demand_line_count > 0)
        return;
    std::vector<std::pair<ValveEnds, OpenLine>> valves;
    auto take = [&](const ValveEnds& e, bool psv, int k) {
        if (e.line != 0 && e.upstream != 0 && e.downstream != 0 && e.upstream != e.downstream)
            valves.push_back({e, OpenLine{e.line, 0, psv, k}});
    };
    for (int k = 1; k <= m.prv_count; ++k) take(prv_ends(m, k), false, k);
    for (int k = 1; k <= m.valve_count; ++k)
        if (m.ValveTable.kind[k] == VALVE_PSV) take(psv_ends(m, k), true, k);
    if (valves.empty()) return;
    const int np = m.pipe_count + int(valves.size());
    m.grow_pipe_tables(np);
    m.grow(m.JunctionTable.first_link, std::max(np, m.junction_count) + 1, "JUNCTION TABLES");
    m.open_line_pair.assign(std::size_t(np) + 1, 0);
    for (auto& [ends, line] : valves) {
        line.open_line = ++m.pipe_count;
        enter_open_line(m, line.open_line, ends);
        m.open_lines.push_back(line);
        m.open_line_pair[std::size_t(ends.line)] = int32_t(m.open_lines.size());
    }
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (const OpenLine& o : m.open_lines) {
        entries.emplace_back(m.PipeTable.node1[o.open_line], o.open_line);
        entries.emplace_back(m.PipeTable.node2[o.open_line], -o.open_line);
    }
    append_to_junction_rows(m, std::move(entries));
}

}  // namespace hydran
