// The two connectivity tests: the structural one before the loop search,
// and the open-path one that the trials run whenever a pipe may have
// opened or closed.
#include <algorithm>
#include <span>

#include "network/exits.h"
#include "network/valve_laws.h"
#include "topology/topology.h"
#include "topology/topology_text.h"

namespace hydran {

using namespace topo_text;

namespace {


// Marks every junction joined to junction 1 through pipes between
// junctions, breadth first (the search queue holds the junctions in the
// order reached): each junction and pipe end is looked at once, whatever
// the numbering of the network.
void mark_reachable(Model& m) {
    auto& t = m.topo;
    if (m.junction_count < 1) return;
    int tail = 0;
    t.node_reached[1] = 1;
    t.search_queue[++tail] = 1;
    for (int q = 1; q <= tail; ++q) {
        const int i = t.search_queue[q];
        for (int e = row_begin(m, i); e < row_end(m, i); ++e) {
            int p = entry_pipe(m, m.IncidenceList[e]);
            // A pipe from a fixed grade node (a PRV line included) does not
            // join two junctions.
            if (p == 0 || m.PipeTable.node1[p] == 0) continue;
            int other = other_end(m, p, i);
            if (other <= 0 || t.node_reached[other] == 1) continue;
            t.node_reached[other] = 1;
            t.search_queue[++tail] = other;
        }
    }
}

void write_node_list(Model& m, FileUnits& io) {
    auto& t = m.topo;
    io.write(UNIT_REPORT, NODE_LIST,
             {std::span<const int32_t>(t.disconnected_list.data1(),
                                       static_cast<std::size_t>(t.disconnected_count))});
}

void append_disconnected(Model& m, int j) {
    auto& t = m.topo;
    t.disconnected_list[++t.disconnected_count] = m.JunctionTable.number[j];
}

}  // namespace

bool check_structure(Model& m, FileUnits& io) {
    m.size_junction_tables(m.junction_count);
    auto& t = m.topo;
    mark_reachable(m);
    // Collect the unreached junctions and leave the marks and the queue
    // clear for the loop search, which relies on it.
    t.disconnected_count = 0;
    for (int i = 1; i <= m.junction_count; ++i) {
        if (t.node_reached[i] != 1) append_disconnected(m, i);
        t.node_reached[i] = 0;
        t.node_visited[i] = 0;
    }
    t.search_tail = 0;
    if (t.disconnected_count == 0) return true;

    io.write(UNIT_REPORT, DISCONNECTED);
    write_node_list(m, io);
    io.write(UNIT_CONSOLE, TERMINATION);
    m.stop_flag = 1;
    if (m.prv_count != 0) {
        io.write(UNIT_REPORT, "(/'  DISCONNECTIONS MAY BE CAUSED BY PRVS')");
        io.write(UNIT_REPORT, "('  - USE CLOSED LINES TO CONNECT SEPARATE PRESSURE ZONES')");
    }
    return false;
}

namespace {

// Seeds of the open-path search: the junction ends of the open fixed
// grade pipes. Returns the number of junctions reached.
int seed_from_fixed_grades(Model& m, int& frontier_size) {
    auto& t = m.topo;
    int reached = 0;
    frontier_size = 0;
    int fgns = std::min(m.fgn_count, m.FgnTable.pipe.capacity());
    for (int k = 1; k <= fgns; ++k) {
        int p = m.FgnTable.pipe[k];
        if (p < 1 || p > m.PipeTable.closed.capacity() || m.PipeTable.closed[p] != 0) continue;
        // A PSV's fixed grade is the grade its upstream side is held at, not
        // a source: the water it passes comes into that side from elsewhere.
        if (is_valve_kind(m, p, VALVE_PSV)) continue;
        int number = m.FgnTable.junction[k];
        if (number < 1 || number > m.NodeNumberMap.capacity()) continue;
        int j = m.NodeNumberMap[number];
        if (j < 1 || j > m.junction_count || t.node_visited[j] == 1) continue;
        t.node_visited[j] = 1;
        ++reached;
        t.frontier[++frontier_size] = j;
    }
    return reached;
}

// One breadth-first pass from the current frontier through open pipes
// between junctions; fills next_frontier and returns its size.
int spread_open(Model& m, int frontier_size, int& reached) {
    auto& t = m.topo;
    int next_size = 0;
    for (int f = 1; f <= frontier_size; ++f) {
        int i = t.frontier[f];
        for (int e = row_begin(m, i); e < row_end(m, i); ++e) {
            int p = entry_pipe(m, m.IncidenceList[e]);
            if (p == 0 || m.PipeTable.closed[p] == 1) continue;
            if (m.PipeTable.node1[p] == 0 || m.PipeTable.node2[p] == 0) continue;
            int other = other_end(m, p, i);
            if (other <= 0 || t.node_visited[other] == 1) continue;
            t.node_visited[other] = 1;
            ++reached;
            // Every junction enters a frontier at most once, so the list
            // sized to the junction capacity cannot overflow.
            t.next_frontier[++next_size] = other;
        }
    }
    return next_size;
}

}  // namespace

int mark_fed_junctions(Model& m) {
    auto& t = m.topo;
    const int nj = std::min(m.junction_count, m.topo.node_visited.capacity());
    for (int i = 1; i <= nj; ++i) t.node_visited[i] = 0;
    int frontier_size = 0;
    int reached = seed_from_fixed_grades(m, frontier_size);
    while (frontier_size > 0) {
        int next_size = spread_open(m, frontier_size, reached);
        for (int f = 1; f <= next_size; ++f) t.frontier[f] = t.next_frontier[f];
        frontier_size = next_size;
    }
    return reached;
}

namespace {
constexpr const char* CUT_OFF = "(///' ***** A PORTION OF THE SYSTEM HAS BEEN DISCONNECTED *****')";
}  // namespace

void report_separation(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT, CUT_OFF);
    io.write(UNIT_REPORT, "(/' *** DUE TO CLOSED LINES THERE IS NO OPEN CONNECTION TO A FGN ***')");
    io.write(UNIT_REPORT,
             "(//' FOLLOWING IS A LIST OF JUNCTION NODES DISCONNECTED FROM THE SYSTEM'/)");
    write_node_list(m, io);
}

void check_open_paths(Model& m, FileUnits& io) {
    m.size_junction_tables(m.junction_count);
    auto& t = m.topo;
    if (mark_fed_junctions(m) == m.junction_count) return;

    io.write(UNIT_CONSOLE, CUT_OFF);
    io.write(UNIT_CONSOLE, TERMINATION);
    t.disconnected_count = 0;
    for (int i = 1; i <= m.junction_count; ++i)
        if (t.node_visited[i] != 1) append_disconnected(m, i);
    report_separation(m, io);
    error_exit();
}

}  // namespace hydran
