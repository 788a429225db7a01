// The trial iteration of one solution: assemble, solve, update the flows,
// switch check valves and tank lines, test convergence.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "network/demand_lines.h"
#include "network/exits.h"
#include "network/open_lines.h"
#include "network/valve_laws.h"
#include "solver/assembly.h"
#include "solver/check_valves.h"
#include "solver/cut_off_parts.h"
#include "solver/cut_off_zones.h"
#include "solver/flow_controls.h"
#include "solver/demand_lines.h"
#include "solver/hydraulics.h"
#include "solver/linear_solve.h"
#include "solver/pressure_valves.h"
#include "solver/lossless_loops.h"
#include "solver/solver.h"
#include "solver/tank_rule.h"
#include "topology/topology.h"

namespace hydran {

namespace {

constexpr const char* EMPTY_ROW_LAYOUT =
    "(/' *** ALL PIPES CONNECTING JUNCTION',I4,' ARE CLOSED  -    INPUT DATA MUST BE CORRECTED ***')";
constexpr const char* NOT_SOLVED_LAYOUT =
    "(/'  SYSTEM EQUATIONS CAN NOT BE SOLVED - CHECK DATA - CLOSEED LINES - DIMENSIONS'/)";
constexpr const char* RESULTS_LAYOUT =
    "(//' THE RESULTS ARE OBTAINED AFTER',I3,' TRIALS WITH AN ACCURACY =',F8.5/)";
constexpr const char* TRIAL_LAYOUT = "(2X,'TRIAL NUMBER =',I3,'    ACCURACY =',F10.5)";
constexpr const char* MAX_TRIALS_LAYOUT =
    "(/' ***WARNING*** THE MAXIMUM NUMBER OF TRIALS WERE RUN - ACCURACY NOT ATTAINED'/)";
// A pipe whose data leave the head-loss formulas without a finite value:
// the data set cannot be solved, for the reason named.
const char* element_data_layout(ElementFault fault) {
    switch (fault) {
    case ElementFault::Diameter:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS DIAMETER IS ZERO OR NEGATIVE ***')";
    case ElementFault::Length:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS LENGTH IS NEGATIVE ***')";
    case ElementFault::HazenWilliamsC:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS HAZEN-WILLIAMS C IS ZERO OR NEGATIVE ***')";
    case ElementFault::Roughness:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS ROUGHNESS IS OUTSIDE THE FRICTION FORMULA ***')";
    case ElementFault::MinorLoss:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS MINOR LOSS COEFFICIENT IS NEGATIVE ***')";
    case ElementFault::Pump:
        return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - ITS PUMP DATA HAVE NO FINITE VALUE ***')";
    case ElementFault::None:
    case ElementFault::Resistance:
        break;
    }
    return "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - CHECK LENGTH, DIAMETER, ROUGHNESS AND PUMP ***')";
}
// Pipes that lose no head at any flow (zero length, no minor loss, no
// pump) closing a loop, or joining two fixed grade nodes: the flows around
// it are undetermined, or infinite.
constexpr const char* LOSSLESS_LOOP_LAYOUT =
    "(/' *** PIPE',I4,' CLOSES A LOOP, OR A PATH BETWEEN FIXED GRADE NODES, OF PIPES WITH NO HEAD LOSS ***')";

[[noreturn]] void element_data_exit(const Model& m, FileUnits& io, int p, ElementFault fault) {
    io.write(UNIT_REPORT, element_data_layout(fault), {int(m.PipeTable.number[p])});
    error_exit();
}

[[noreturn]] void element_data_exit(const Model& m, FileUnits& io, int p) {
    element_data_exit(m, io, p, element_data_fault(m, p));
}

[[noreturn]] void not_solved_exit(FileUnits& io) {
    io.write(UNIT_REPORT, NOT_SOLVED_LAYOUT);
    completion_exit_after_stop();
}

// The equation rows must stay inside the tables and name only pipes of the
// data set; rows read back from an equation-structure file are not
// otherwise checked.
bool equation_rows_usable(const Model& m) {
    const int np = m.pipe_count, nj = m.junction_count;
    if (np < 1 || np > m.PipeTable.number.capacity() || nj < 0 || nj > np ||
        nj > m.JunctionTable.number.capacity() || np + 1 > m.JunctionTable.first_link.capacity())
        return false;
    const auto& start = m.JunctionTable.first_link;
    if (start[1] < 1 || start[np + 1] - 1 > m.IncidenceList.capacity()) return false;
    for (int i = 1; i <= np; ++i) {
        if (start[i + 1] < start[i]) return false;
        for (int e = start[i]; e < start[i + 1]; ++e) {
            int p = std::abs(int(m.IncidenceList[e]));
            if (p < 1 || p > np) return false;
        }
    }
    const int pseudo_loops = std::min(m.fgn_count - 1, m.PseudoLoopTable.fgn_pipe.capacity());
    for (int k = 1; k <= pseudo_loops && nj + k <= np; ++k)
        for (int p : {m.PseudoLoopTable.root_pipe[k], m.PseudoLoopTable.fgn_pipe[k]})
            if (p < 1 || p > np) return false;
    return true;
}

// Checked once per solution: element data without a finite head loss
// would turn into infinite flows or NaN in the trials and the report.
void check_solution_data(const Model& m, FileUnits& io) {
    if (!equation_rows_usable(m)) error_exit();
    for (int p = 1; p <= m.pipe_count; ++p) {
        ElementFault fault = element_data_fault(m, p);
        if (fault != ElementFault::None) element_data_exit(m, io, p, fault);
    }
}

void check_new_pattern(Model& m, FileUnits& io, SolverWork& w) {
    if (int row = first_empty_row(w, m.pipe_count)) {
        io.write(UNIT_REPORT, EMPTY_ROW_LAYOUT, {int(m.JunctionTable.number[row])});
        completion_exit_after_stop();
    }
    check_open_paths(m, io);
    if (int p = pipe_closing_lossless_loop(m)) {
        io.write(UNIT_REPORT, LOSSLESS_LOOP_LAYOUT, {int(m.PipeTable.number[p])});
        error_exit();
    }
}

// The first junction whose pipes are all closed, or 0.
int junction_with_all_pipes_closed(const Model& m) {
    for (int j = 1; j <= m.junction_count; ++j) {
        bool open = false;
        for (int e = m.JunctionTable.first_link[j]; e < m.JunctionTable.first_link[j + 1] && !open; ++e)
            open = m.PipeTable.closed[std::abs(int(m.IncidenceList[e]))] != 1;
        if (!open) return j;
    }
    return 0;
}

// The trials ended with valves held open that still carry flow backwards:
// closed, they cut junctions off. Other closed lines that the trials reopen
// by their own rule may feed the cut-off part instead (a check valve whose
// head has turned forward since it closed, a full tank's pipe): when
// `more_trials` allows, those are opened and true is returned, and the
// trials go on. Otherwise the run ends on the separation as it ends on any
// closing that does. Lines opened before a trial to feed a cut-off part were
// decided on by the trials: where the last trial left them closed and the
// part cut off after all, the run ends the same way.
bool trials_go_on_past_separation(Model& m, FileUnits& io, SolverWork& w, bool& lines_opened,
                                  bool more_trials) {
    const std::vector<int> held(w.held_open.begin() + 1, w.held_open.begin() + 1 + w.held_open_count);
    // Where the data set lets the run go on, the next trial leaves a part
    // still cut off out of the solution.
    const bool leave_out = more_trials && m.cut_off_goes_on != 0;
    if (!close_valves_held_open(m, io, w)) {
        if (lines_opened && leave_out && mark_fed_junctions(m) != m.junction_count) {
            m.topology_changed = 1;
            return true;
        }
        if (lines_opened) check_open_paths(m, io);
        return false;
    }
    if (more_trials && open_lines_into_cut_off_junctions(m, held)) {
        lines_opened = true;
        return true;
    }
    if (leave_out) {
        m.topology_changed = 1;
        return true;
    }
    if (int j = junction_with_all_pipes_closed(m)) {
        io.write(UNIT_REPORT, EMPTY_ROW_LAYOUT, {int(m.JunctionTable.number[j])});
        completion_exit_after_stop();
    }
    check_open_paths(m, io);
    return false;
}

bool solution_finite(const Model& m, const SolverWork& w) {
    for (int p = 1; p <= m.pipe_count; ++p)
        if (!std::isfinite(w.solve_vector[p])) return false;
    return true;
}

struct FlowSums {
    float change = 0.0f;  // sum |old - new| over open pipes with a new flow
    float total = 0.0f;   // sum |new| over the same pipes
};

// A demand line: its flow counts as any open pipe's, and the line may
// switch between drawing by its law and serving its junction in full.
void update_demand_line(Model& m, SolverWork& w, int p, FlowSums& sums) {
    const float q = m.PipeTable.flow[p];
    float x = w.solve_vector[p];
    if (m.PipeTable.closed[p] == 0 && x != 0.0f) {
        x = seated_flow(m, p, q, x);
        sums.change += std::fabs(q - x);
        sums.total += std::fabs(x);
    }
    decide_demand_line(m, p, x, w.valve_flips[std::size_t(p)]);
}

// Returns true when an FCV on the line starts to hold its flow.
bool update_pipe(Model& m, FileUnits& io, SolverWork& w, int p, FlowSums& sums) {
    if (is_demand_line(m, p)) {
        update_demand_line(m, w, p, sums);
        return false;
    }
    auto& pipe = m.PipeTable;
    float x = w.solve_vector[p];
    float q = pipe.flow[p];
    if (pipe.closed[p] == 1 && fcv_active(m, p)) {
        pipe.flow[p] = w.solve_vector[p] = decide_active_fcv(m, p, x);
        return false;
    }
    if (x != 0.0f) {
        if (pipe.closed[p] == 1) {
            w.solve_vector[p] = equivalent_flow(m, p, x);
        } else {
            if (!update_friction(m, p, x)) {
                ElementFault fault = element_data_fault(m, p);
                element_data_exit(m, io, p, fault == ElementFault::None ? ElementFault::Roughness : fault);
            }
            sums.change += std::fabs(q - x);
            sums.total += std::fabs(x);
        }
    }
    // The valve line of a PRV or PSV with an open line switches with the
    // valve's state (pressure_valves.h), not as a check valve.
    if (pipe.type_code[p] == 1 && open_line_of_valve(m, p) == nullptr)
        decide_check_valve(m, w, p, x, w.solve_vector[p]);
    // A constant-power pump pushed backwards keeps running at half its
    // previous flow rather than reversing.
    if (pipe.pump_index[p] != 0 && pipe.type_code[p] == 0 && w.solve_vector[p] < 0.0f)
        w.solve_vector[p] = q / 2.0f;
    pipe.flow[p] = w.solve_vector[p];
    return pipe.closed[p] == 0 && is_valve_kind(m, p, VALVE_FCV) && decide_open_fcv(m, p, pipe.flow[p]);
}

FlowSums update_flows(Model& m, FileUnits& io, SolverWork& w) {
    FlowSums sums;
    m.topology_changed = 0;
    begin_valve_decisions(w);
    decide_pressure_valves(m, w);
    bool fcv_held = false;
    for (int p = 1; p <= m.pipe_count; ++p) fcv_held = update_pipe(m, io, w, p, sums) || fcv_held;
    switch_pressure_valves(m, w);
    if (fcv_held) settle_flow_controls(m);
    if (held_decision_due(w, sums.total != 0.0f && sums.change / sums.total < m.accuracy_limit))
        make_wanted_switches(m, w);
    return sums;
}

// `lines_opened` is set when closed tank lines or check valves were opened
// for the trials to decide on, because without them junctions were cut off.
void run_one_trial_solve(Model& m, FileUnits& io, SolverWork& w, bool& lines_opened) {
    bool pattern_changed = m.topology_changed == 1;
    // Where the run may go on past a cut-off part, lines that the trials
    // closed again after they were opened to feed it are not tried again:
    // the part is left out instead.
    const bool try_lines = m.cut_off_goes_on == 0 || !lines_opened;
    if (pattern_changed && try_lines && open_lines_into_cut_off_junctions(m)) lines_opened = true;
    if (pattern_changed) bridge_cut_off_parts(m, w);
    if (int bad = assemble_trial(m, w)) element_data_exit(m, io, bad);
    if (pattern_changed) check_new_pattern(m, io, w);
    form_right_hand_side(m, w);
    if (!solve_trial_system(m, w, pattern_changed) || !solution_finite(m, w)) not_solved_exit(io);
}

// The work limit of a harness run (see Model::trial_work_left): a run
// that has used it up ends on the error exit with a console line.
void spend_trial_work(Model& m, FileUnits& io) {
    if (m.trial_work_left < 0) return;
    m.trial_work_left -= std::max(m.pipe_count, 1);
    if (m.trial_work_left < 0) {
        io.console_message(" *** THE TRIAL WORK LIMIT OF THIS RUN IS USED UP");
        error_exit();
    }
}

void write_results_line(Model& m, FileUnits& io, int trials, float accuracy, bool converged) {
    m.solution_trials = trials;
    m.solution_converged = converged;
    report_cut_off_junctions(m, io);
    io.write(UNIT_REPORT, RESULTS_LAYOUT, {trials, accuracy});
}

void iterate_trials(Model& m, FileUnits& io, SolverWork& w) {
    check_solution_data(m, io);
    prepare_solver_work(m, w);
    begin_solution_valves(m, w);
    // Fewer than one trial would leave the flows unsolved: run one.
    const int limit = std::max(m.max_trials, 1);
    float accuracy = 0.0f;
    bool lines_opened = false;
    for (int trial = 1; trial <= limit; ++trial) {
        w.trial_number = trial;
        m.solution_trials = trial;
        m.solution_converged = true;  // until the limit is reached
        spend_trial_work(m, io);
        run_one_trial_solve(m, io, w, lines_opened);
        FlowSums sums = update_flows(m, io, w);
        apply_tank_limits_in_trial(m);
        settle_valve_decisions(m, io, w);
        if (!std::isfinite(sums.change) || !std::isfinite(sums.total)) not_solved_exit(io);
        accuracy = sums.change;
        if (m.topology_changed != 1) {
            const bool more_trials = trial < limit;
            if (sums.total < 1.0e-6f && trial >= 2) {
                if (!trials_go_on_past_separation(m, io, w, lines_opened, more_trials)) {
                    report_cut_off_junctions(m, io);
                    return;
                }
            } else if (sums.total != 0.0f) {
                accuracy = sums.change / sums.total;
                if (accuracy < m.accuracy_limit) {
                    if (!trials_go_on_past_separation(m, io, w, lines_opened, more_trials)) {
                        write_results_line(m, io, trial, accuracy, true);
                        return;
                    }
                    accuracy = sums.change;  // a trial that changed states
                }
            }
        }
        io.write(UNIT_CONSOLE, TRIAL_LAYOUT, {trial, accuracy});
    }
    trials_go_on_past_separation(m, io, w, lines_opened, false);
    io.write(UNIT_REPORT, MAX_TRIALS_LAYOUT);
    write_results_line(m, io, limit, accuracy, false);
}

}  // namespace

void run_trials(Model& m, FileUnits& io, SolverWork& w) {
    // The junctions cut off in the solution before are found anew.
    if (m.topo.cut_off_count > 0) m.topology_changed = 1;
    clear_cut_off_marks(m);
    open_demand_lines_for_demands(m);
    begin_solution_flow_controls(m);
    begin_solution_pressure_valves(m, w);
    iterate_trials(m, io, w);
    close_bridges(m, w);
    end_solution_flow_controls(m);
    end_solution_pressure_valves(m);
}

}  // namespace hydran
