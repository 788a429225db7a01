// The trial iteration of one solution: assemble, solve, update the flows,
// switch check valves and tank lines, test convergence.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eps/eps.h"
#include "network/exits.h"
#include "solver/assembly.h"
#include "solver/hydraulics.h"
#include "solver/linear_solve.h"
#include "solver/solver.h"
#include "topology/topology.h"

namespace hydran {

namespace {

constexpr const char* EMPTY_ROW_LAYOUT =
    "(/' *** ALL PIPES CONNECTING JUNCTION',I4,' ARE CLOSED  -    INPUT DATA MUST BE CORRECTED ***')";
constexpr const char* NOT_SOLVED_LAYOUT =
    "(/'  SYSTEM EQUATIONS CAN NOT BE SOLVED - CHECK DATA - CLOSEED LINES - DIMENSIONS'/)";
constexpr const char* VALVE_OPENED_LAYOUT = "( ' *** CHECK VALVE IN PIPE NO.  ',I4,' HAS OPENED ')";
constexpr const char* VALVE_CLOSED_LAYOUT = "( ' *** CHECK VALVE IN PIPE NO.  ',I4,' HAS CLOSED ')";
constexpr const char* RESULTS_LAYOUT =
    "(//' THE RESULTS ARE OBTAINED AFTER',I3,' TRIALS WITH AN ACCURACY =',F8.5/)";
constexpr const char* TRIAL_LAYOUT = "(2X,'TRIAL NUMBER =',I3,'    ACCURACY =',F10.5)";
constexpr const char* MAX_TRIALS_LAYOUT =
    "(/' ***WARNING*** THE MAXIMUM NUMBER OF TRIALS WERE RUN - ACCURACY NOT ATTAINED'/)";
// A pipe whose data leave the head-loss formulas without a finite value
// (zero length, diameter or roughness, a roughness that sends the friction
// factor's logarithm out of its domain): the data set cannot be solved.
constexpr const char* ELEMENT_DATA_LAYOUT =
    "(/' *** PIPE',I4,' HAS DATA THAT GIVE NO FINITE HEAD LOSS - CHECK LENGTH, DIAMETER, ROUGHNESS AND PUMP ***')";

[[noreturn]] void element_data_exit(const Model& m, Units& io, int p) {
    io.write(UNIT_REPORT, ELEMENT_DATA_LAYOUT, {int(m.PipeTable.number[p])});
    error_exit();
}

[[noreturn]] void not_solved_exit(Units& io) {
    io.write(UNIT_REPORT, NOT_SOLVED_LAYOUT);
    completion_exit_after_stop();
}

// The equation rows must stay inside the tables and name only pipes of the
// data set; rows read back from an equation-structure file are not
// otherwise checked.
bool equation_rows_usable(const Model& m) {
    const int np = m.pipe_count, nj = m.junction_count;
    if (np < 1 || np > MAXPIPE || nj < 0 || nj > np || nj > MAXJUNC) return false;
    const auto& start = m.JunctionTable.first_link;
    if (start[1] < 1 || start[np + 1] - 1 > MAXINCIDENCE) return false;
    for (int i = 1; i <= np; ++i) {
        if (start[i + 1] < start[i]) return false;
        for (int e = start[i]; e < start[i + 1]; ++e) {
            int p = std::abs(int(m.IncidenceList[e]));
            if (p < 1 || p > np) return false;
        }
    }
    for (int k = 1; k < m.fgn_count && k <= MAXFGN && nj + k <= np; ++k)
        for (int p : {m.PseudoLoopTable.root_pipe[k], m.PseudoLoopTable.fgn_pipe[k]})
            if (p < 1 || p > np) return false;
    return true;
}

// Checked once per solution: a resistance of zero or a non-finite one
// would turn into infinite flows or NaN in the trials and the report.
void check_solution_data(const Model& m, Units& io) {
    if (!equation_rows_usable(m)) error_exit();
    for (int p = 1; p <= m.pipe_count; ++p)
        if (!element_data_usable(m, p)) element_data_exit(m, io, p);
}

void load_and_check_pattern(Model& m, Units& io, SolverWork& w) {
    if (int row = load_factor_store(m, w)) {
        io.write(UNIT_REPORT, EMPTY_ROW_LAYOUT, {int(m.JunctionTable.number[row])});
        completion_exit_after_stop();
    }
    check_open_paths(m, io);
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

// A check valve (or curve pump line) opens when it would pass flow
// forward; a closed pump line opens when its shutoff head beats the head
// the network holds against it.
void switch_check_valve(Model& m, Units& io, int p, float x, float y) {
    auto& pipe = m.PipeTable;
    bool closed = pipe.closed[p] == 1;
    int k = pipe.pump_index[p];
    bool to_open = (k != 0 && closed) ? m.PumpTable.shutoff_head[k] + x > 0.0f : y >= 0.0f;
    if (to_open && closed) {
        m.topology_changed = 1;
        io.write(UNIT_CONSOLE, VALVE_OPENED_LAYOUT, {int(pipe.number[p])});
        pipe.closed[p] = 0;
    } else if (!to_open && !closed) {
        m.topology_changed = 1;
        io.write(UNIT_CONSOLE, VALVE_CLOSED_LAYOUT, {int(pipe.number[p])});
        pipe.closed[p] = 1;
    }
}

void update_pipe(Model& m, Units& io, SolverWork& w, int p, FlowSums& sums) {
    auto& pipe = m.PipeTable;
    float x = w.solve_vector[p];
    float q = pipe.flow[p];
    if (x != 0.0f) {
        if (pipe.closed[p] == 1) {
            w.solve_vector[p] = equivalent_flow(m, p, x);
        } else {
            if (!update_friction(m, p, x)) element_data_exit(m, io, p);
            sums.change += std::fabs(q - x);
            sums.total += std::fabs(x);
        }
    }
    if (pipe.type_code[p] == 1) switch_check_valve(m, io, p, x, w.solve_vector[p]);
    // A constant-power pump pushed backwards keeps running at half its
    // previous flow rather than reversing.
    if (pipe.pump_index[p] != 0 && pipe.type_code[p] == 0 && w.solve_vector[p] < 0.0f)
        w.solve_vector[p] = q / 2.0f;
    pipe.flow[p] = w.solve_vector[p];
}

FlowSums update_flows(Model& m, Units& io, SolverWork& w) {
    FlowSums sums;
    m.topology_changed = 0;
    for (int p = 1; p <= m.pipe_count; ++p) update_pipe(m, io, w, p, sums);
    return sums;
}

void run_one_trial_solve(Model& m, Units& io, SolverWork& w) {
    if (int bad = assemble_trial(m, w)) element_data_exit(m, io, bad);
    bool pattern_changed = m.topology_changed == 1;
    if (pattern_changed) load_and_check_pattern(m, io, w);
    form_right_hand_side(m, w);
    if (!solve_trial_system(m, w, pattern_changed) || !solution_finite(m, w)) not_solved_exit(io);
}

// The work limit of a harness run (see Model::trial_work_left): a run
// that has used it up ends on the error exit with a console line.
void spend_trial_work(Model& m, Units& io) {
    if (m.trial_work_left < 0) return;
    m.trial_work_left -= std::max(m.pipe_count, 1);
    if (m.trial_work_left < 0) {
        io.console_message(" *** THE TRIAL WORK LIMIT OF THIS RUN IS USED UP");
        error_exit();
    }
}

void write_results_line(Units& io, int trials, float accuracy) {
    io.write(UNIT_REPORT, RESULTS_LAYOUT, {trials, accuracy});
}

}  // namespace

void run_trials(Model& m, Units& io, SolverWork& w) {
    check_solution_data(m, io);
    // Fewer than one trial would leave the flows unsolved: run one.
    const int limit = std::max(m.max_trials, 1);
    float accuracy = 0.0f;
    for (int trial = 1; trial <= limit; ++trial) {
        w.trial_number = trial;
        spend_trial_work(m, io);
        run_one_trial_solve(m, io, w);
        FlowSums sums = update_flows(m, io, w);
        apply_tank_limits_in_trial(m);
        if (!std::isfinite(sums.change) || !std::isfinite(sums.total)) not_solved_exit(io);
        accuracy = sums.change;
        if (m.topology_changed != 1) {
            if (sums.total < 1.0e-6f && trial >= 2) return;
            if (sums.total != 0.0f) {
                accuracy = sums.change / sums.total;
                if (accuracy < m.accuracy_limit) {
                    write_results_line(io, trial, accuracy);
                    return;
                }
            }
        }
        io.write(UNIT_CONSOLE, TRIAL_LAYOUT, {trial, accuracy});
    }
    io.write(UNIT_REPORT, MAX_TRIALS_LAYOUT);
    write_results_line(io, limit, accuracy);
}

}  // namespace hydran
