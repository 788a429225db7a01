#include "solver/pressure_valves.h"

#include <cmath>

#include "network/open_lines.h"
#include "solver/check_valves.h"
#include "solver/hydraulics.h"
#include "solver/solver.h"

namespace hydran {

namespace {

enum ValveState : int8_t { ACTIVE, OPEN, CLOSED };

// Changes of state of one valve within a solution after which it stays as
// it is: near a setting the Newton steps can carry the grades back and
// forth across it.
constexpr int SWITCHES_TO_HOLD = 8;

// A valve held open by a rule stays out of the trials' decisions.
bool in_trials(const Model& m, const OpenLine& o) {
    return m.PipeTable.type_code[o.valve_line] == 1 && !o.held_open;
}

bool is_open(const Model& m, int p) { return m.PipeTable.closed[p] == 0; }

ValveState state_of(const Model& m, const OpenLine& o) {
    if (is_open(m, o.valve_line)) return ACTIVE;
    return is_open(m, o.open_line) ? OPEN : CLOSED;
}

// The head line p loses in its direction: on a closed line its solved
// value, the grade difference across it; on an open one the loss of its
// solved flow x.
float head_across(const Model& m, int p, float x) {
    if (!is_open(m, p) || x == 0.0f) return x;
    return std::copysign(head_loss(m, p, std::fabs(x)), x);
}

// The grades at the valve against its setting, and across it.
struct ValveGrades {
    float upstream = 0.0f, downstream = 0.0f, across = 0.0f;  // less the setting; upstream less downstream
};

// A PRV's valve line runs from its setting to the downstream junction, a
// PSV's from the upstream junction to its setting; the open line runs
// from the upstream junction to the downstream one.
ValveGrades grades_of(const OpenLine& o, float valve_head, float open_head) {
    if (o.psv) return {valve_head, valve_head - open_head, open_head};
    return {open_head - valve_head, -valve_head, open_head};
}

ValveState next_prv_state(ValveState s, const ValveGrades& g, float flow, float tol) {
    switch (s) {
    case ACTIVE:
        if (flow < 0.0f) return CLOSED;
        return g.upstream < -tol ? OPEN : ACTIVE;
    case OPEN:
        if (flow < 0.0f) return CLOSED;
        return g.downstream > tol ? ACTIVE : OPEN;
    case CLOSED:
        if (g.upstream > tol && g.downstream < -tol) return ACTIVE;
        if (g.upstream < -tol && g.across > tol) return OPEN;
        return CLOSED;
    }
    return s;
}

ValveState next_psv_state(ValveState s, const ValveGrades& g, float flow, float tol) {
    switch (s) {
    case ACTIVE:
        if (flow < 0.0f) return CLOSED;
        return g.downstream > tol ? OPEN : ACTIVE;
    case OPEN:
        if (flow < 0.0f) return CLOSED;
        return g.upstream < -tol ? ACTIVE : OPEN;
    case CLOSED:
        if (g.across <= tol) return CLOSED;
        if (g.downstream > tol) return OPEN;
        return g.upstream > tol ? ACTIVE : CLOSED;
    }
    return s;
}

// Moves the flow of the line that closes to the line that opens: the
// valve's flow goes on, only its law changes.
void hand_over_flow(Model& m, int from, int to) {
    if (m.PipeTable.flow[from] > 0.0f) m.PipeTable.flow[to] = m.PipeTable.flow[from];
}

// The grade a valve line's fixed grade node must hold for the report to
// find, across the loss of flow q along the line, the grade the solution
// gives the junction at its other end.
float shown_grade(const Model& m, const OpenLine& o, float q) {
    const float setting = m.PipeTable.fixed_grade[o.valve_line];
    const float loss = q == 0.0f ? 0.0f : std::copysign(head_loss(m, o.valve_line, std::fabs(q)), q);
    // The valve line is closed: its head is the grade difference across it.
    if (o.psv) return setting + o.valve_line_head - loss;  // the upstream grade less the loss
    return setting - o.valve_line_head + loss;              // the downstream grade and the loss
}

// A valve held open: its open line carries its flow, its valve line is
// closed.
void hold_open(Model& m, const OpenLine& o) {
    auto& closed = m.PipeTable.closed;
    if (closed[o.valve_line] == 0 || closed[o.open_line] != 0) m.topology_changed = 1;
    if (closed[o.valve_line] == 0) hand_over_flow(m, o.valve_line, o.open_line);
    closed[o.valve_line] = 1;
    closed[o.open_line] = 0;
}

float setting_of(const Model& m, const OpenLine& o) {
    return o.psv ? m.ValveTable.setting[o.valve] : m.PrvTable.grade[o.valve];
}

}  // namespace

void begin_solution_pressure_valves(Model& m, SolverWork& w) {
    bool grades_restored = false;
    for (OpenLine& o : m.open_lines) {
        o.switches = 0;
        if (o.shown_open) {
            o.shown_open = false;
            m.PipeTable.closed[o.valve_line] = 1;
            m.PipeTable.flow[o.valve_line] = 0.0f;
            m.PipeTable.fixed_grade[o.valve_line] = setting_of(m, o);
            m.topology_changed = 1;
            grades_restored = true;
        }
        if (o.held_open) {
            hold_open(m, o);
        } else if (!in_trials(m, o) && is_open(m, o.open_line)) {
            m.PipeTable.closed[o.open_line] = 1;
            m.topology_changed = 1;
        }
    }
    if (grades_restored) update_pseudo_loop_constants(m, w);
    w.pressure_valve_next.assign(m.open_lines.size(), CLOSED);
}

void decide_pressure_valves(Model& m, SolverWork& w) {
    const float tol = inp_check_valve_head(m);
    for (std::size_t i = 0; i < m.open_lines.size(); ++i) {
        OpenLine& o = m.open_lines[i];
        const ValveState s = state_of(m, o);
        w.pressure_valve_next[i] = s;
        const float xv = w.solve_vector[o.valve_line], xo = w.solve_vector[o.open_line];
        // A held valve's report needs the grades across it too.
        if (o.held_open) o.valve_line_head = head_across(m, o.valve_line, xv);
        if (!in_trials(m, o)) continue;
        o.valve_line_head = head_across(m, o.valve_line, xv);
        const ValveGrades g = grades_of(o, o.valve_line_head, head_across(m, o.open_line, xo));
        const float flow = (is_open(m, o.valve_line) ? xv : 0.0f) + (is_open(m, o.open_line) ? xo : 0.0f);
        const ValveState next = o.psv ? next_psv_state(s, g, flow, tol) : next_prv_state(s, g, flow, tol);
        if (next != s && o.switches < SWITCHES_TO_HOLD) {
            ++o.switches;
            w.pressure_valve_next[i] = next;
        }
    }
}

void switch_pressure_valves(Model& m, SolverWork& w) {
    for (std::size_t i = 0; i < m.open_lines.size(); ++i) {
        const OpenLine& o = m.open_lines[i];
        if (!in_trials(m, o)) continue;
        const ValveState next = ValveState(w.pressure_valve_next[i]);
        const ValveState s = state_of(m, o);
        // Both lines open (a closing held back to keep a part fed) counts
        // as active: the open line closes unless the valve opens.
        if (next == s && !(s == ACTIVE && is_open(m, o.open_line))) continue;
        if (s == ACTIVE && next == OPEN) hand_over_flow(m, o.valve_line, o.open_line);
        if (s == OPEN && next == ACTIVE) hand_over_flow(m, o.open_line, o.valve_line);
        switch_line(m, w, o.valve_line, next == ACTIVE);
        switch_line(m, w, o.open_line, next == OPEN);
    }
}

void end_solution_pressure_valves(Model& m) {
    for (OpenLine& o : m.open_lines) {
        if (!o.held_open && (!in_trials(m, o) || state_of(m, o) != OPEN)) continue;
        auto& t = m.PipeTable;
        const float q = t.flow[o.open_line];
        t.resistance[o.valve_line] = t.resistance[o.open_line];
        t.fixed_grade[o.valve_line] = shown_grade(m, o, q);
        t.closed[o.valve_line] = 0;
        t.flow[o.valve_line] = q;
        o.shown_open = true;
    }
}

}  // namespace hydran
