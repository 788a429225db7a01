#include "solver/flow_controls.h"

#include "network/valve_laws.h"
#include "topology/topology.h"

namespace hydran {

namespace {

// Changes of state of one FCV within a solution after which it stays as it
// is: the Newton steps of a network near the valve's limit can carry the
// flow back and forth across the setting.
constexpr int FCV_SWITCHES_TO_HOLD = 8;

bool may_switch(Model& m, int k) {
    if (m.ValveTable.switches[k] >= FCV_SWITCHES_TO_HOLD) return false;
    ++m.ValveTable.switches[k];
    m.topology_changed = 1;
    return true;
}

bool end_fed(const Model& m, int node) { return node == 0 || m.topo.node_visited[node] == 1; }

// Of the active FCVs that lead from a fed junction into a part cut off,
// opens the one of the largest setting (the first such): the part's
// demand is met by valves that hold their flows and one that passes the
// rest, and that one is the valve most likely to pass it below its own
// setting.
bool open_one_border_fcv(Model& m) {
    int best = 0;
    for (int k = 1; k <= m.valve_count; ++k) {
        const int p = m.ValveTable.pipe[k];
        if (p == 0 || !fcv_active(m, p) || m.PipeTable.closed[p] != 1) continue;
        if (end_fed(m, m.PipeTable.node1[p]) == end_fed(m, m.PipeTable.node2[p])) continue;
        if (best == 0 || m.ValveTable.setting[k] > m.ValveTable.setting[best]) best = k;
    }
    if (best == 0) return false;
    m.ValveTable.active[best] = 0;
    m.PipeTable.closed[m.ValveTable.pipe[best]] = 0;
    m.topology_changed = 1;
    return true;
}

}  // namespace

void begin_solution_flow_controls(Model& m) {
    for (int k = 1; k <= m.valve_count; ++k) {
        const int p = m.ValveTable.pipe[k];
        if (p == 0 || m.ValveTable.kind[k] != VALVE_FCV) continue;
        m.ValveTable.switches[k] = 0;
        if (m.PipeTable.closed[p] == 1) {
            m.ValveTable.active[k] = 0;
        } else if (m.ValveTable.active[k] != 0) {
            m.PipeTable.closed[p] = 1;
            m.topology_changed = 1;
        }
    }
}

float decide_active_fcv(Model& m, int p, float x) {
    const int k = valve_of(m, p);
    m.ValveTable.head_difference[k] = x;
    if (x < 0.0f && may_switch(m, k)) {
        m.ValveTable.active[k] = 0;
        m.PipeTable.closed[p] = 0;
    }
    return m.ValveTable.setting[k];
}

bool decide_open_fcv(Model& m, int p, float y) {
    const int k = valve_of(m, p);
    if (!(y >= m.ValveTable.setting[k]) || !may_switch(m, k)) return false;
    m.ValveTable.active[k] = 1;
    m.PipeTable.closed[p] = 1;
    return true;
}

void settle_flow_controls(Model& m) {
    while (mark_fed_junctions(m) != m.junction_count && open_one_border_fcv(m)) {
    }
}

void end_solution_flow_controls(Model& m) {
    for (int k = 1; k <= m.valve_count; ++k) {
        const int p = m.ValveTable.pipe[k];
        if (p == 0 || !fcv_active(m, p)) continue;
        m.PipeTable.closed[p] = 0;
        m.PipeTable.flow[p] = m.ValveTable.setting[k];
    }
}

}  // namespace hydran
