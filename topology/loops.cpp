// The loop search: the pseudo-loops between fixed grade nodes and the
// loops that complete the junction rows to one equation per pipe, each row
// stored after the junction rows in IncidenceList in ascending pipe index.
#include <cstdlib>

#include "network/exits.h"
#include "network/demand_lines.h"
#include "network/format_limits.h"
#include "network/open_lines.h"
#include "topology/topology.h"
#include "topology/topology_text.h"

namespace hydran {

using namespace topo_text;

namespace {

constexpr const char* SUMMARY =
    "(//'    THIS SYSTEM HAS',I4,' PIPES WITH',I4,' JUNCTIONS ,',I4,' LOOPS AND ',I3,' FGNS'//)";
constexpr const char* PJLF_FAILED =
    "(/' *** THE RELATIONSHIP P=J+L+F-1 IS NOT SATISFIED - CHECK INPUT DATA ***'/)";
// Without any fixed grade node there is no grade to start from and no root
// for the pseudo-loops; the data set cannot be analysed.
constexpr const char* NO_FGN = "(/' *** NO FIXED GRADE NODE - CHECK INPUT DATA ***')";

constexpr int FIXED_GRADE_END = 0;  // search target of phase 1


bool touches(const Model& m, int p, int junction) {
    return m.PipeTable.node1[p] == junction || m.PipeTable.node2[p] == junction;
}

// ---- the row being built (LoopPath)

void start_path(Model& m, int entry) {
    m.topo.loop_path[1] = entry;
    m.topo.loop_path_length = 1;
}

void extend_path(Model& m, FileUnits& io, int entry) {
    auto& t = m.topo;
    // A path visits each junction once, so NJ + 1 entries always suffice;
    // the guard also ends any walk that would not reach its target.
    check_capacity(io, "LOOP PATH PIPES", m.junction_count + 1, t.loop_path_length + 1);
    t.loop_path[++t.loop_path_length] = entry;
}

// Appends the pipe through which the search reached junction x and returns
// the junction (or fixed grade end, 0) it came from.
int step_back(Model& m, FileUnits& io, int x) {
    int tree = m.topo.tree_pipe[x];
    extend_path(m, io, tree);
    int next = other_end(m, std::abs(tree), x);
    if (next < 0) error_exit();  // the tree never leads off the data set
    return next;
}

// Walks the search tree back from junction x to the target, appending the
// pipe through which each junction was reached.
void walk_back(Model& m, FileUnits& io, int x, int target) {
    while (x != target) x = step_back(m, io, x);
}

// Insertion sort by absolute pipe index: each entry moves in front of the
// first earlier entry with a greater index.
void sort_path(Model& m) {
    auto& path = m.topo.loop_path;
    int n = m.topo.loop_path_length;
    for (int k = 2; k <= n; ++k) {
        int32_t moving = path[k];
        int j = 1;
        while (j < k && std::abs(path[j]) <= std::abs(moving)) ++j;
        if (j == k) continue;
        for (int s = k; s > j; --s) path[s] = path[s - 1];
        path[j] = moving;
    }
}

// Appends the sorted path as row equation_count.
void append_row(Model& m, FileUnits& io) {
    auto& t = m.topo;
    // One row per pipe: a row beyond them would not be an equation of
    // the data set (the P=J+L+F-1 check reports it if it could be).
    check_capacity(io, "EQUATIONS", m.JunctionTable.first_link.capacity() - 1, m.equation_count);
    m.size_equation_entries(m.incidence_count + t.loop_path_length);
    m.JunctionTable.first_link[m.equation_count] = m.incidence_count + 1;
    for (int k = 1; k <= t.loop_path_length; ++k)
        m.IncidenceList[++m.incidence_count] = t.loop_path[k];
}

void finish_row(Model& m, FileUnits& io) {
    sort_path(m);
    append_row(m, io);
}

// ---- breadth-first search shared by both phases

// The queue holds the junctions in the order reached, positions
// 1..search_tail; every later position counts as empty.
struct Search {
    int target;
};

void reach(Model& m, Search&, int junction, int tree_entry) {
    auto& t = m.topo;
    t.search_queue[++t.search_tail] = junction;
    t.node_reached[junction] = 1;
    t.tree_pipe[junction] = tree_entry;
}

// The junction in queue position q, 0 when the position is empty.
int queued(const Model& m, int q) { return q <= m.topo.search_tail ? m.topo.search_queue[q] : 0; }

// Forgets the previous search. Only the junctions it reached carry a mark,
// and they are all in its queue, so a search costs what it reached, not
// the whole network.
void clear_search(Model& m) {
    auto& t = m.topo;
    for (int q = 1; q <= t.search_tail; ++q) t.node_reached[t.search_queue[q]] = 0;
    t.search_tail = 0;
}

// The signed entry of pipe p for a path that leaves junction cur through it.
int leaving_entry(const Model& m, int p, int cur) {
    return m.PipeTable.node1[p] == cur ? p : -p;
}

// ---- phase 1

// Within the old capacity every pseudo-loop runs back to the first fixed
// grade pipe, and the reports of such networks stay as they always were.
// Beyond it a pseudo-loop ends at the first fixed grade pipe on its way
// back whose own row is made: the rows span the same equations, but with
// a fixed grade node at every junction (emitters) or a long chain of
// them, rows all the way back to the first would grow with the distance
// across the network, and their factors with its square.
bool rows_end_at_nearest_fgn(const Model& m) { return m.pipe_count > CLASSIC_PIPE_CAPACITY; }

// The signed entry of fixed grade pipe q for a path that enters junction x
// from q's fixed grade node.
int entering_entry(const Model& m, int q, int x) {
    return m.PipeTable.node2[q] == x ? q : -q;
}

// Walks the search tree back from junction x to the first junction with a
// fixed grade pipe whose row is made, and appends that pipe; returns it.
int walk_back_to_anchor(Model& m, FileUnits& io, int x) {
    while (m.topo.fgn_anchor[x] == 0) {
        x = step_back(m, io, x);
        if (x < 1) error_exit();  // the root junction has an anchor
    }
    const int anchor = m.topo.fgn_anchor[x];
    extend_path(m, io, entering_entry(m, anchor, x));
    return anchor;
}

void close_pseudo_loop(Model& m, FileUnits& io, int p, int cur) {
    ++m.equation_count;
    int k = m.equation_count - m.junction_count;
    m.grow(m.PseudoLoopTable.fgn_pipe, k, "PSEUDO-LOOP TABLE");
    m.grow(m.PseudoLoopTable.root_pipe, k, "PSEUDO-LOOP TABLE");
    m.PseudoLoopTable.fgn_pipe[k] = p;
    m.PipeTable.topo_mark[p] = 1;
    start_path(m, leaving_entry(m, p, cur));
    if (rows_end_at_nearest_fgn(m)) {
        m.PseudoLoopTable.root_pipe[k] = walk_back_to_anchor(m, io, cur);
        if (m.topo.fgn_anchor[cur] == 0) m.topo.fgn_anchor[cur] = p;
    } else {
        walk_back(m, io, cur, FIXED_GRADE_END);
        m.PseudoLoopTable.root_pipe[k] = std::abs(m.topo.loop_path[m.topo.loop_path_length]);
    }
    finish_row(m, io);
}

void scan_for_pseudo_loops(Model& m, FileUnits& io, Search& s, int cur) {
    for (int e = row_begin(m, cur); e < row_end(m, cur); ++e) {
        int p = entry_pipe(m, m.IncidenceList[e]);
        if (p == 0 || !touches(m, p, cur)) continue;
        int other = other_end(m, p, cur);
        if (other < 0 || m.PipeTable.topo_mark[p] == 1) continue;
        if (other == FIXED_GRADE_END) {
            close_pseudo_loop(m, io, p, cur);
            continue;
        }
        if (m.topo.node_reached[other] == 1) continue;
        reach(m, s, other, m.PipeTable.node2[p] == other ? p : -p);
    }
}

void report_search_ran_out(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT, DISCONNECTED);
    m.stop_flag = 1;
}

// Breadth-first tree from the first fixed grade pipe; every other fixed
// grade pipe met on the way closes one pseudo-loop. False when the tree
// cannot reach every junction.
bool find_pseudo_loops(Model& m, FileUnits& io) {
    int root = m.first_fgn_pipe;
    if (root < 1 || root > m.pipe_count) {
        report_search_ran_out(m, io);
        return false;
    }
    m.PipeTable.topo_mark[root] = 1;
    int r = m.PipeTable.node1[root] + m.PipeTable.node2[root];
    clear_search(m);
    if (r < 1 || r > m.junction_count) {
        report_search_ran_out(m, io);
        return false;
    }
    Search s{FIXED_GRADE_END};
    reach(m, s, r, m.PipeTable.node1[root] > m.PipeTable.node2[root] ? -root : root);
    if (rows_end_at_nearest_fgn(m)) {
        for (int j = 1; j <= m.junction_count; ++j) m.topo.fgn_anchor[j] = 0;
        m.topo.fgn_anchor[r] = root;
    }
    for (int q = 1; q <= m.junction_count; ++q) {
        int cur = queued(m, q);
        if (cur == 0) {
            report_search_ran_out(m, io);
            return false;
        }
        scan_for_pseudo_loops(m, io, s, cur);
    }
    return true;
}

// ---- pruning

// Number of free pipes at junction i; `last` gets the last of them.
int free_pipes_at(const Model& m, int i, int& last) {
    int count = 0;
    for (int e = row_begin(m, i); e < row_end(m, i); ++e) {
        int p = entry_pipe(m, m.IncidenceList[e]);
        if (p == 0 || !touches(m, p, i) || m.PipeTable.topo_mark[p] != 0) continue;
        ++count;
        last = p;
    }
    return count;
}

// Marks pipe p as used by the loop search, one free pipe fewer in the row
// of each of its ends (a pipe from a junction back to itself stands twice
// in that junction's row).
void use_pipe(Model& m, int p) {
    m.PipeTable.topo_mark[p] = 1;
    for (int j : {int(m.PipeTable.node1[p]), int(m.PipeTable.node2[p])})
        if (j >= 1 && j <= m.junction_count) --m.topo.free_pipe_count[j];
}

// Marks the free pipe of junction `start` when it is the only one, then
// that of the pipe's far end when it has been left the only one there, and
// so on along the chain. The kept counts stop a chain at a junction of
// many free pipes without going through them; the row is read only where
// a single free pipe is left, to find it.
void prune_chain_from(Model& m, int start) {
    int i = start, last = 0;
    while (i >= 1 && i <= m.junction_count && m.topo.free_pipe_count[i] == 1 && free_pipes_at(m, i, last) == 1) {
        use_pipe(m, last);
        i = m.PipeTable.node1[last] + m.PipeTable.node2[last] - i;
    }
}

// Marks every free pipe that can lie on no remaining loop because one of
// its ends has no other free pipe. Marking a pipe can leave only its far
// end with a single free pipe, so following the chain from every junction
// once reaches the marks of repeated sweeps over all junctions (they do
// not depend on the order), at a cost that does not depend on how the
// junctions are numbered. The free pipes are counted once here; from then
// on every pipe the search uses goes through use_pipe.
void prune(Model& m) {
    int last = 0;
    for (int i = 1; i <= m.junction_count; ++i) m.topo.free_pipe_count[i] = free_pipes_at(m, i, last);
    for (int i = 1; i <= m.junction_count; ++i) prune_chain_from(m, i);
}

// Pruning after the chord p0 of a loop search has been marked. The marks
// were a fixed point before, and only p0 changed, so only the junctions at
// its ends can have been left with a single free pipe.
void prune_after(Model& m, int p0) {
    for (int start : {int(m.PipeTable.node1[p0]), int(m.PipeTable.node2[p0])}) prune_chain_from(m, start);
}

// ---- phase 2

// Scans junction cur for the loop through the chord; true when it closed.
bool scan_for_loop(Model& m, FileUnits& io, Search& s, int cur) {
    for (int e = row_begin(m, cur); e < row_end(m, cur); ++e) {
        int p = entry_pipe(m, m.IncidenceList[e]);
        if (p == 0 || !touches(m, p, cur)) continue;
        int other = other_end(m, p, cur);
        if (other < 0 || m.PipeTable.topo_mark[p] == 1) continue;
        if (other == s.target) {
            ++m.equation_count;
            start_path(m, leaving_entry(m, p, cur));
            walk_back(m, io, cur, s.target);
            finish_row(m, io);
            return true;
        }
        if (other == 0 || m.topo.node_reached[other] == 1) continue;
        reach(m, s, other, m.PipeTable.node2[p] == other ? p : -p);
    }
    return false;
}

// Shortest loop of free pipes through chord p0, from its node 1 through
// p0 and back; p0 is used up whether or not a loop exists.
void find_loop_through(Model& m, FileUnits& io, int p0) {
    clear_search(m);
    use_pipe(m, p0);
    int target = m.PipeTable.node1[p0];
    int start = m.PipeTable.node2[p0];
    if (target < 1 || target > m.junction_count || start < 1 || start > m.junction_count)
        return;
    if (start == target) {
        // A pipe from a junction back to itself is a loop of its own.
        ++m.equation_count;
        start_path(m, p0);
        append_row(m, io);
        return;
    }
    Search s{target};
    reach(m, s, start, p0);
    for (int q = 1; q <= m.junction_count; ++q) {
        int cur = queued(m, q);
        if (cur == 0) return;
        if (scan_for_loop(m, io, s, cur)) return;
    }
}

void report_missing_fgn(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT, NO_FGN);
    m.stop_flag = 1;
}

}  // namespace

bool build_equation_structure(Model& m, FileUnits& io) {
    if (m.fgn_count < 1) {
        report_missing_fgn(m, io);
        return false;
    }
    m.equation_count = m.junction_count;
    if (!find_pseudo_loops(m, io)) return false;
    prune(m);
    for (int p0 = 1; p0 <= m.pipe_count; ++p0) {
        if (m.PipeTable.topo_mark[p0] != 0) continue;
        find_loop_through(m, io, p0);
        prune_after(m, p0);
    }
    m.JunctionTable.first_link[m.pipe_count + 1] = m.incidence_count + 1;
    clear_search(m);
    return true;
}

void finish_topology(Model& m, FileUnits& io, TopologyEnd how) {
    if (how != TopologyEnd::NotAnalysed) {
        m.loop_count = m.equation_count - m.junction_count - m.fgn_count + 1;
        // Only a complete structure is worth keeping for a later run.
        if (how == TopologyEnd::Searched && m.equation_file_mode == 1 &&
            m.equation_count == m.pipe_count)
            write_equation_file(m, io);
        // The demand lines of pressure-driven demands add as many pipes as
        // fixed grade nodes and no loop, the open lines of valves a pipe
        // and a loop each: the line counts the network's own.
        io.write(UNIT_REPORT, SUMMARY,
                 {m.network_pipe_count(), m.junction_count, m.loop_count - m.open_line_count(),
                  m.fgn_count - m.demand_line_count});
        m.JunctionTable.first_link[m.pipe_count + 1] = m.incidence_count + 1;
        if (m.equation_count != m.pipe_count) {
            io.write(UNIT_REPORT, PJLF_FAILED);
            m.stop_flag = 1;
        }
    }
    if (m.stop_flag != 0) io.write(UNIT_REPORT, TERMINATION);
}

void run_topology_phase(Model& m, FileUnits& io) {
    add_open_lines(m);
    add_demand_lines(m, io);
    if (!check_structure(m, io)) {
        finish_topology(m, io, TopologyEnd::NotAnalysed);
        return;
    }
    if (m.equation_file_mode == 2) {
        if (m.fgn_count < 1) {
            report_missing_fgn(m, io);
            finish_topology(m, io, TopologyEnd::NotAnalysed);
            return;
        }
        finish_topology(m, io, TopologyEnd::ReadFromFile);
        return;
    }
    bool searched = build_equation_structure(m, io);
    finish_topology(m, io, searched ? TopologyEnd::Searched : TopologyEnd::NotAnalysed);
}

}  // namespace hydran
