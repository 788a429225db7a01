#include "network/demand_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "network/input.h"

namespace hydran {

namespace {

// Line p from junction j to its fixed grade node. It has no pipe number
// (nothing refers to it), and starts closed: the trials open the lines of
// the junctions that withdraw water (solver/demand_lines.h). Length,
// diameter and roughness are those of a harmless pipe; the law of the line
// uses none of them.
void enter_line(Model& m, int p, int j) {
    auto& t = m.PipeTable;
    t.number[p] = 0;
    t.node1[p] = j;
    t.node2[p] = 0;
    t.closed[p] = 1;
    t.pump_index[p] = 0;
    t.type_code[p] = 0;
    t.topo_mark[p] = 2;  // a fixed grade pipe, as the pipe records mark theirs
    t.length[p] = 0.0f;
    t.diameter[p] = 1.0f;
    t.roughness[p] = 100.0f;
    t.fixed_grade[p] = m.JunctionTable.elevation[j] + m.minimum_pressure_head;
    t.flow[p] = 0.0f;
    t.resistance[p] = 0.0f;
    t.minor_coef[p] = 0.0f;
    t.minor_k[p] = 0.0f;
    t.head_drop[p] = 0.0f;
    m.fgn_count += 1;
    m.grow(m.FgnTable.junction, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.grow(m.FgnTable.pipe, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.FgnTable.junction[m.fgn_count] = m.JunctionTable.number[j];
    m.FgnTable.pipe[m.fgn_count] = p;
}

}  // namespace

void add_demand_lines(Model& m, FileUnits& io) {
    if (m.pressure_demand_code == 0 || m.demand_line_count > 0 || m.stop_flag != 0) return;
    if (m.equation_file_mode == 2) {
        // The structure of the file has no pseudo-loops of demand lines.
        io.write(UNIT_REPORT,
                 "(/' *** PRESSURE DRIVEN DEMANDS NEED THE EQUATION STRUCTURE MADE AFRESH, NOT READ FROM FILE (EQUS) ***')");
        m.stop_flag = 1;
        return;
    }
    const int nj = m.junction_count, first = m.pipe_count + 1;
    // Without a fixed grade node of its own the network has no source: the
    // topology says so, as it does of any such network.
    if (nj < 1 || m.fgn_count < 1) return;
    const int np = m.pipe_count + nj;
    m.grow_pipe_tables(np);
    m.grow(m.JunctionTable.first_link, std::max(np, nj) + 1, "JUNCTION TABLES");
    m.first_demand_line = first;
    m.demand_line_count = nj;
    for (int j = 1; j <= nj; ++j) enter_line(m, demand_line_of(m, j), j);
    // Each junction row gains its line as its last entry.
    std::vector<std::pair<int32_t, int32_t>> entries;
    entries.reserve(std::size_t(nj));
    for (int j = 1; j <= nj; ++j) entries.emplace_back(j, demand_line_of(m, j));
    append_to_junction_rows(m, std::move(entries));
    m.pipe_count = np;
    m.fgn_count_less_one = m.fgn_count - 1;
}

}  // namespace hydran
