#include "lib/catalog.h"

#include <algorithm>

#include "network/input_checks.h"
#include "network/tanks.h"

namespace hydran::lib {

void ElementList::add(std::string id, int row) {
    index_of_id.emplace(id, count());
    ids.push_back(std::move(id));
    rows.push_back(row);
}

int ElementList::find(std::string_view id) const {
    auto it = index_of_id.find(std::string(id));
    return it == index_of_id.end() ? -1 : it->second;
}

namespace {

bool has_fixed_grade_end(const Model& m, int p) { return m.PipeTable.node1[p] == 0 || m.PipeTable.node2[p] == 0; }

// The tank of the model at pipe p (0: none).
int tank_at_pipe(const Model& m, int p) {
    for (int k = 1; k <= m.tank_count; ++k)
        if (tank_pipe(m, k) == p) return k;
    return 0;
}

// The tank of the model whose pipe ends at junction j (0: none).
int tank_at_junction(const Model& m, int j) {
    for (int k = 1; k <= m.tank_count; ++k) {
        const int p = tank_pipe(m, k);
        if (p != 0 && tank_junction(m, p) == j) return k;
    }
    return 0;
}

int prv_at_pipe(const Model& m, int p) {
    for (int k = 1; k <= m.prv_count; ++k)
        if (pipe_index_of(m, m.PrvTable.line[k]) == p) return k;
    return 0;
}

// Every junction row of the model to its index in the list, and every
// pipe of the list to its PRV.
void index_rows(const Model& m, Catalog& c) {
    c.junction_of_row.assign(std::size_t(m.junction_count) + 1, -1);
    for (int k = 0; k < c.junctions.count(); ++k) c.junction_of_row[std::size_t(c.junctions.rows[std::size_t(k)])] = k;
    c.prv_of_pipe.clear();
    for (int p : c.pipes.rows) c.prv_of_pipe.push_back(prv_at_pipe(m, p));
}

}  // namespace

Catalog catalog_of_card_set(const Model& m) {
    Catalog c;
    for (int j = 1; j <= m.junction_count; ++j) c.junctions.add(std::to_string(m.JunctionTable.number[j]), j);
    for (int p = 1; p <= m.network_pipe_count(); ++p) {
        const std::string id = std::to_string(m.PipeTable.number[p]);
        c.pipes.add(id, p);
        if (m.PipeTable.pump_index[p] != 0) c.pumps.add(id, p);
    }
    c.pipe_reversed.assign(std::size_t(c.pipes.count()), false);
    for (int k = 1; k <= m.prv_count; ++k) c.prvs.add(std::to_string(m.PrvTable.line[k]), k);
    for (int k = 1; k <= m.tank_count; ++k) c.tanks.add(std::to_string(m.TankTable.pipe[k]), k);
    // Each fixed grade pipe is a fixed grade node of its own.
    for (int p = 1; p <= m.pipe_count; ++p)
        if (has_fixed_grade_end(m, p) && tank_at_pipe(m, p) == 0 && prv_at_pipe(m, p) == 0) {
            c.reservoirs.add(std::to_string(m.PipeTable.number[p]), p);
            c.reservoir_pipes.push_back({p});
        }
    index_rows(m, c);
    return c;
}

Catalog catalog_of_import(const Model& m, const std::vector<inp::MapRow>& map, const LinksAtNodes& links) {
    Catalog c;
    std::vector<const inp::MapRow*> grade_rows;
    for (const inp::MapRow& row : map) {
        if (row.kind == "junction") {
            if (int j = junction_index_of(m, row.number)) c.junctions.add(row.id, j);
        } else if (row.kind == "pipe" || row.kind == "pump" || row.kind == "valve") {
            const int p = pipe_index_of(m, row.number);
            if (p == 0) continue;
            c.pipes.add(row.id, p);
            c.pipe_reversed.push_back(row.reversed);
            if (row.kind == "pump" && m.PipeTable.pump_index[p] != 0) c.pumps.add(row.id, p);
            if (row.kind == "valve")
                if (int k = prv_at_pipe(m, p)) c.prvs.add(row.id, k);
        } else if (row.kind == "reservoir" || row.kind == "tank") {
            // A tank of an EPS has a junction of its own, a reservoir or a
            // tank at a fixed level the pipe that joins it first.
            if (row.kind == "tank")
                if (int k = tank_at_junction(m, junction_index_of(m, row.number))) {
                    c.tanks.add(row.id, k);
                    c.grade_nodes[row.id].push_back(tank_pipe(m, k));
                    continue;
                }
            const int p = pipe_index_of(m, row.number);
            if (p == 0 || !has_fixed_grade_end(m, p)) continue;
            if (int k = tank_at_pipe(m, p)) c.tanks.add(row.id, k);
            c.grade_nodes[row.id].push_back(p);
            grade_rows.push_back(&row);
        }
    }
    // The other links that join the same reservoir (the map names the
    // first one only), once the pipes are all known.
    for (const inp::MapRow* row : grade_rows) {
        auto at = links.find(row->id);
        if (at == links.end()) continue;
        std::vector<int>& pipes = c.grade_nodes[row->id];
        for (const std::string& link : at->second) {
            const int index = c.pipes.find(link);
            if (index < 0) continue;
            const int p = c.pipes.rows[std::size_t(index)];
            if (has_fixed_grade_end(m, p) && std::find(pipes.begin(), pipes.end(), p) == pipes.end()) pipes.push_back(p);
        }
    }
    for (const inp::MapRow* row : grade_rows)
        if (row->kind == "reservoir" && c.reservoirs.find(row->id) < 0) {
            const std::vector<int>& pipes = c.grade_nodes[row->id];
            c.reservoirs.add(row->id, pipes.front());
            c.reservoir_pipes.push_back(pipes);
        }
    index_rows(m, c);
    return c;
}

}  // namespace hydran::lib
