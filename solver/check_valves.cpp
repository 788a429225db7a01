#include "solver/check_valves.h"

#include <algorithm>
#include <cmath>

#include "topology/topology.h"

namespace hydran {

namespace {

// Switches of one valve in one solution after which the valves are held:
// closed, opened, closed, opened (or the other way round). Held valves
// switch when a trial has converged with them as they are, or after this
// many trials without: a pump line held open against a reversed flow
// keeps the trials from converging, and must be let close.
constexpr int VALVE_FLIPS_TO_HOLD = 4;
constexpr int VALVE_CHECK_INTERVAL = 5;

constexpr const char* VALVE_OPENED_LAYOUT = "( ' *** CHECK VALVE IN PIPE NO.  ',I4,' HAS OPENED ')";
constexpr const char* VALVE_CLOSED_LAYOUT = "( ' *** CHECK VALVE IN PIPE NO.  ',I4,' HAS CLOSED ')";

void note_switch(SolverWork& w, int signed_pipe) {
    w.valve_switch[static_cast<std::size_t>(++w.valve_switch_count)] = signed_pipe;
}

bool any_closing(const SolverWork& w) {
    for (int s = 1; s <= w.valve_switch_count; ++s)
        if (w.valve_switch[static_cast<std::size_t>(s)] < 0) return true;
    return false;
}

// An end of pipe p is fed when it is a fixed grade node or a junction that
// the open-path search reached.
bool end_fed(const Model& m, int node) { return node == 0 || m.topo.node_visited[node] == 1; }

// Of the valves closed by this trial that lead from a fed end into the
// cut-off part, reopens the one whose flow ran backwards least (the first
// such in pipe order): the closings that stand are as many as can be.
// Returns false when there is none.
bool hold_open_one_border_valve(Model& m, SolverWork& w) {
    int best = 0;
    float least = 0.0f;
    for (int s = 1; s <= w.valve_switch_count; ++s) {
        int p = -w.valve_switch[static_cast<std::size_t>(s)];
        if (p <= 0) continue;
        bool fed1 = end_fed(m, m.PipeTable.node1[p]), fed2 = end_fed(m, m.PipeTable.node2[p]);
        if (fed1 == fed2) continue;
        float backwards = std::fabs(m.PipeTable.flow[p]);
        if (best == 0 || backwards < least) {
            best = s;
            least = backwards;
        }
    }
    if (best == 0) return false;
    int p = -w.valve_switch[static_cast<std::size_t>(best)];
    m.PipeTable.closed[p] = 0;
    w.valve_switch[static_cast<std::size_t>(best)] = 0;
    w.held_open[static_cast<std::size_t>(++w.held_open_count)] = p;
    return true;
}

}  // namespace

// Under the INP format's laws a closed check valve opens, as the peer's
// does, only on a head across it in its direction beyond the peer's head
// tolerance, 0.0005 ft: a valve in parallel with a path of next to no
// loss (Richmond's pipes of 1 m at 999 mm beside valve 1956) otherwise
// opens on a head of thousandths of a millimetre and takes a share of the
// flow that the peer leaves on the other path.
float inp_check_valve_head(const Model& m) { return m.unit_code == 3 ? 0.0005f * 0.3048f : 0.0005f; }

void switch_line(Model& m, SolverWork& w, int p, bool open) {
    if ((m.PipeTable.closed[p] == 0) == open) return;
    m.PipeTable.closed[p] = open ? 0 : 1;
    note_switch(w, open ? p : -p);
}

void begin_solution_valves(const Model& m, SolverWork& w) {
    for (int p = 1; p <= m.pipe_count; ++p) w.valve_flips[static_cast<std::size_t>(p)] = 0;
    w.valves_held = false;
}

void begin_valve_decisions(SolverWork& w) {
    w.valve_switch_count = 0;
    w.held_open_count = 0;
    w.valve_wanted_count = 0;
}

void decide_check_valve(Model& m, SolverWork& w, int p, float x, float y) {
    auto& pipe = m.PipeTable;
    bool closed = pipe.closed[p] == 1;
    int k = pipe.pump_index[p];
    bool to_open = (k != 0 && closed) ? m.PumpTable.shutoff_head[k] + x > 0.0f
                   : closed && m.inp_head_loss != 0 ? x > inp_check_valve_head(m)
                                                     : y >= 0.0f;
    if (w.valves_held) {
        if (to_open == closed) w.valve_wanted[static_cast<std::size_t>(++w.valve_wanted_count)] = to_open ? p : -p;
        return;
    }
    if (to_open && closed) {
        pipe.closed[p] = 0;
        note_switch(w, p);
    } else if (!to_open && !closed) {
        pipe.closed[p] = 1;
        note_switch(w, -p);
    }
}

bool held_decision_due(const SolverWork& w, bool converged) {
    return w.valve_wanted_count > 0 && (converged || w.trial_number - w.held_decision_trial >= VALVE_CHECK_INTERVAL);
}

void make_wanted_switches(Model& m, SolverWork& w) {
    w.held_decision_trial = w.trial_number;
    for (int s = 1; s <= w.valve_wanted_count; ++s) {
        int v = w.valve_wanted[static_cast<std::size_t>(s)];
        m.PipeTable.closed[v > 0 ? v : -v] = v > 0 ? 0 : 1;
        note_switch(w, v);
    }
    w.valve_wanted_count = 0;
}

void settle_valve_decisions(Model& m, FileUnits& io, SolverWork& w) {
    if (any_closing(w)) {
        // One valve at a time, so that a closing inside the cut-off part
        // stands once the part up to it is fed.
        while (mark_fed_junctions(m) != m.junction_count && hold_open_one_border_valve(m, w)) {
        }
    }
    for (int s = 1; s <= w.valve_switch_count; ++s) {
        int v = w.valve_switch[static_cast<std::size_t>(s)];
        if (v == 0) continue;
        m.topology_changed = 1;
        if (++w.valve_flips[static_cast<std::size_t>(v > 0 ? v : -v)] >= VALVE_FLIPS_TO_HOLD && !w.valves_held) {
            w.valves_held = true;
            w.held_decision_trial = w.trial_number;
        }
        io.write(UNIT_CONSOLE, v > 0 ? VALVE_OPENED_LAYOUT : VALVE_CLOSED_LAYOUT,
                 {int(m.PipeTable.number[v > 0 ? v : -v])});
    }
}

bool close_valves_held_open(Model& m, FileUnits& io, SolverWork& w) {
    if (w.held_open_count == 0) return false;
    std::sort(w.held_open.begin() + 1, w.held_open.begin() + 1 + w.held_open_count);
    for (int h = 1; h <= w.held_open_count; ++h) {
        int p = w.held_open[static_cast<std::size_t>(h)];
        io.write(UNIT_CONSOLE, VALVE_CLOSED_LAYOUT, {int(m.PipeTable.number[p])});
        m.PipeTable.closed[p] = 1;
    }
    w.held_open_count = 0;
    m.topology_changed = 1;
    return true;
}

}  // namespace hydran
