// The analysis phase of a data set: simulations (regular cases or periods
// of an extended period simulation), the solutions within a period, and
// the advance of time to the next change set.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "network/exits.h"
#include "report/report.h"
#include "solver/solver.h"

namespace hydran {

namespace {

constexpr const char* ANALYSIS_START =
    "(/'  HYDRAULIC ANALYSIS PROCEEDING - SIMULATIONS CONTINUE UNTIL ACCURACY < .005'/)";
constexpr const char* REGULAR_PROGRESS = "(1X,'Regular Simulation - Case =',I4)";
constexpr const char* EPS_PROGRESS = "(1X,'EPS Simulation - Time =',F10.5)";
constexpr const char* EXCESSIVE_CHANGES =
    "('RUN TERMINATION DUE TO EXCESSIVE CHANGES DURING THIS TIME PERIOD')";

constexpr float CODE_NEXT_DATA_SET = -1.0f;
constexpr float CODE_END_OF_RUN = -2.0f;

enum class Next { Solution, Period, DataSet };

// The end of the data set's simulations by the code of the last
// simulation record: the next data set, the end of the run, or (any other
// code, which promised change records that can no longer apply) an error.
Next end_of_simulations(const Model& m) {
    if (m.next_change_code == CODE_NEXT_DATA_SET) return Next::DataSet;
    if (m.next_change_code == CODE_END_OF_RUN) completion_exit();
    error_exit();
}

// The solutions a period may take: eight, and two more for every moment at
// which switch timing ended a step (the solution there and its repeat with
// the switched pipe). A switch may stop and start its pipe once each
// within a period; more moments than that are a switch chattering on a
// tank that fills and empties within a margin step, which would otherwise
// sub-step the period a thousand times, so they earn no more solutions.
int solutions_allowed(const Model& m, const StepClock& c) {
    const int moments_allowed = 2 * std::max(m.switch_count, 0);
    return MAXSOLVES_PER_PERIOD + 2 * std::min(c.switch_moments, moments_allowed) + m.RuleTable.moments;
}

void count_solution(Model& m, FileUnits& io, const StepClock& c) {
    m.solve_count += 1;
    if (m.solve_count > solutions_allowed(m, c)) {
        io.write(UNIT_REPORT, EXCESSIVE_CHANGES);
        error_exit();
    }
}

void write_progress_line(Model& m, FileUnits& io) {
    if (m.eps_flag == 0) {
        io.write(UNIT_CONSOLE, REGULAR_PROGRESS, {m.simulation_number});
    } else if (m.eps_flag > 0) {
        io.write(UNIT_CONSOLE, EPS_PROGRESS, {m.eps_time});
    }
}

// Whether a switch that acted makes the same time be solved again: at the
// first solution of the period; with switch timing also at the first
// solution of a step that ended at a switching moment (any step's first
// solution), so that the switch acts at the moment it was timed for.
bool switch_repeats(const Model& m, bool first_at_time) {
    return m.solve_count == 1 || (m.switch_timing != 0 && first_at_time);
}

// Whether a demand window holds the solution at `time` (hours): from its
// start, within the tolerance, up to its end, which it leaves out.
bool window_holds(const Model::DemandWindow& window, double time) {
    return !passed(window.from, time) && passed(window.to, time);
}

using SavedDemands = std::vector<std::pair<int32_t, float>>;

// Adds the demands of the windows that hold `time` (hours); returns the
// demands they replaced.
SavedDemands raise_window_demands(Model& m, double time) {
    SavedDemands saved;
    if (m.eps_flag <= 0) return saved;
    for (const Model::DemandWindow& window : m.demand_windows) {
        if (!window_holds(window, time)) continue;
        float& demand = m.JunctionTable.demand[window.junction];
        saved.push_back({window.junction, demand});
        demand += window.extra;
    }
    return saved;
}

// The windows' demands at the current time, added for its solutions; the
// data's own demands are put back after them, bit for bit, so that the
// change sets and the next solutions find them as they were.
class RaisedDemands {
public:
    RaisedDemands(Model& m, double time) : m_(m), saved_(raise_window_demands(m, time)) {}
    ~RaisedDemands() {
        // In reverse, so that two windows at one junction leave its own value.
        for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) m_.JunctionTable.demand[s->first] = s->second;
    }
    RaisedDemands(const RaisedDemands&) = delete;
    RaisedDemands& operator=(const RaisedDemands&) = delete;

private:
    Model& m_;
    SavedDemands saved_;
};

// One solution: its console line and results time, then the trials.
void solve_once(Model& m, FileUnits& io, SolverWork& w, const StepClock& c) {
    if (m.lineplot && m.eps_flag > 0) write_results_time(m, io);
    write_progress_line(m, io);
    update_pseudo_loop_constants(m, w);
    count_solution(m, io, c);
    run_trials(m, io, w);
}

// One solution and its report. Returns true when a pressure switch acted
// and the same time is to be solved again.
bool solve_and_report(Model& m, FileUnits& io, SolverWork& w, const StepClock& c, bool first_at_time) {
    solve_once(m, io, w, c);
    report_pipe_results(m, io);
    report_junction_results(m, io);
    report_system_summaries(m, io);
    if (m.solution_watch) m.solution_watch(m);
    bool repeat = m.switch_count > 0 && act_pressure_switches(m, io) && switch_repeats(m, first_at_time);
    io.flush_output();  // the solution's records reach the files together
    return repeat;
}

// The solutions at the current time: one, or two when a switch acts at
// the first; then the tank report, which may shorten the step.
void solve_at_current_time(Model& m, FileUnits& io, SolverWork& w, StepClock& c) {
    if (m.stop_flag != 0) return;
    take_rule_actions(m, io);
    {
        const RaisedDemands raised(m, c.time);
        // A repeat is asked for only at the first solution at this time,
        // and count_solution stops the period after eight in any case.
        for (int solution = 1; solution <= MAXSOLVES_PER_PERIOD; ++solution) {
            if (!solve_and_report(m, io, w, c, solution == 1)) break;
        }
    }
    if (m.tank_count > 0) {
        if (report_tanks_and_step(m, io)) ++c.switch_moments;
        // The tank step is computed in single precision; take it only when
        // the tanks changed it, so that an unlimited step stays exact.
        if (m.time_step != static_cast<float>(c.step)) c.step = m.time_step;
    } else if (!m.RuleTable.empty()) {
        m.time_step = limited_rule_step(m, m.time_step);
        if (m.time_step != static_cast<float>(c.step)) c.step = m.time_step;
    }
}

// The next change time in decimal hours, or a negative value when the
// last simulation record promises no change (the codes -1 and -2, and in
// an EPS any negative time).
double next_change_hours(const Model& m) {
    return m.next_change_time >= 0.0f ? decimal_hours(m.next_change_time) : -1.0;
}

// The step to the next change time when that comes before the end of the
// period, else infinity: a change time that meets the period end is taken
// there, without a step of its own to close the gap. This holds at a
// period start and for every sub-step alike: a tank or a switch that ends
// a step within the period leaves the rest of it to the change time too,
// never past it.
double step_to_change_within_period(const Model& m, const StepClock& c) {
    const double change = next_change_hours(m);
    if (change < 0.0 || change > c.period_end || at_change_time(c.period_end, change)) return HUGE_VAL;
    // A change time met within the tolerance gives a step of zero, never a
    // negative one.
    return change > c.time ? change - c.time : 0.0;
}

// The step to the next start or end of a demand window within the period,
// else infinity: the solutions on its two sides differ in demand.
double step_to_window_edge(const Model& m, const StepClock& c) {
    double step = HUGE_VAL;
    if (m.eps_flag <= 0) return step;
    for (const Model::DemandWindow& window : m.demand_windows)
        for (const double edge : {window.from, window.to})
            if (passed(edge, c.time) && passed(c.period_end, edge)) step = std::min(step, edge - c.time);
    return step;
}

// The step limited by the next change time and the next window edge.
double limited_step(const Model& m, const StepClock& c) {
    return std::min({c.step, step_to_change_within_period(m, c), step_to_window_edge(m, c)});
}

// Period start. Returns false when the simulation is passed over.
bool start_period(Model& m, StepClock& c) {
    m.solve_count = 0;
    c.switch_moments = 0;
    m.RuleTable.moments = 0;
    c.step = decimal_hours(m.eps_period);
    c.period_end = c.time + c.step;
    if (m.eps_flag == 0) m.next_change_time = static_cast<float>(m.simulation_number);
    publish_clock(m, c);
    if (m.skip_count >= m.simulation_number) return false;
    const double change = next_change_hours(m);
    // A change time already behind is one that was stepped over.
    if (change >= 0.0 && passed_change_time(c.time, change)) error_exit();
    c.step = limited_step(m, c);
    publish_clock(m, c);
    return true;
}

// Whether the clock has reached the time of the last simulation record.
bool at_next_change(const Model& m, const StepClock& c) {
    const double change = decimal_hours(m.next_change_time);
    return m.next_change_time >= 0.0f ? at_change_time(c.time, change) : same_time(c.time, change);
}

// Advance of time after a solution (or a passed-over one).
Next advance_time(Model& m, FileUnits& io, StepClock& c) {
    c.time += c.step;
    publish_clock(m, c);
    if (passed(c.time, decimal_hours(m.eps_duration))) return end_of_simulations(m);
    c.step = c.period_end - c.time;
    publish_clock(m, c);
    if (at_next_change(m, c)) {
        if (m.next_change_code == CODE_NEXT_DATA_SET || m.next_change_code == CODE_END_OF_RUN) {
            return end_of_simulations(m);
        }
        apply_change_set(m, io);
        c.change_sets += 1;
    }
    if (same_time(c.period_end, c.time)) return Next::Period;
    c.step = limited_step(m, c);
    publish_clock(m, c);
    return Next::Solution;
}

// The solutions of one period. Returns false when the data set ends.
bool run_period(Model& m, FileUnits& io, SolverWork& w, StepClock& c) {
    bool analyse = start_period(m, c);
    // Every pass solves once more (at most as often as count_solution
    // allows) or ends the period; the bound only guards a period that,
    // unsolved, would never end.
    for (int pass = 0; pass <= solutions_allowed(m, c); ++pass) {
        if (analyse) solve_at_current_time(m, io, w, c);
        analyse = true;
        const Next next = advance_time(m, io, c);
        if (next == Next::DataSet) return false;
        if (next == Next::Period) return true;
    }
    io.write(UNIT_REPORT, EXCESSIVE_CHANGES);
    error_exit();
}

// The simulations or periods the data set asks for, counted at the start
// of simulation `simulation_number`: a regular run makes one more for
// every change set it has read; an EPS runs its periods up to its
// duration (with one to spare for the rounding of the period ends), as
// long as its time moves on. Runs whose records stop asking (a regular
// run whose period no longer meets its change times, an EPS whose time
// stands or runs backwards) still end after SIMULATIONS_WITHOUT_RECORDS,
// by the error exit.
long long simulations_asked(const Model& m, const StepClock& c, bool time_moved) {
    long long asked = 0;
    if (m.eps_flag == 0) {
        asked = 1LL + c.change_sets;
    } else if (time_moved) {
        const double period = decimal_hours(m.eps_period);
        const double left = decimal_hours(m.eps_duration) - c.time + TIME_TOLERANCE;
        if (period > 0.0 && left >= 0.0) {
            const double periods = std::floor(left / period);
            asked = m.simulation_number + (periods < 1.0e15 ? static_cast<long long>(periods) : 1000000000000000LL) + 1;
        }
    }
    return std::max<long long>(asked, SIMULATIONS_WITHOUT_RECORDS);
}

}  // namespace

double decimal_hours(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    if (written.ec == std::errc{}) std::from_chars(text, written.ptr, result);
    return result;
}

bool same_time(double a, double b) { return std::fabs(a - b) <= TIME_TOLERANCE; }

bool passed(double later, double limit) { return later - limit > TIME_TOLERANCE; }

bool at_change_time(double time, double change) { return std::fabs(time - change) <= CHANGE_TIME_TOLERANCE; }

bool passed_change_time(double time, double change) { return time - change > CHANGE_TIME_TOLERANCE; }

void publish_clock(Model& m, const StepClock& c) {
    m.eps_time = static_cast<float>(c.time);
    m.clock_hours = c.time;
    m.period_end_time = static_cast<float>(c.period_end);
    m.time_step = static_cast<float>(c.step);
}

namespace {

StepClock start_first_solution(Model& m) {
    StepClock clock;
    m.simulation_number = 1;
    publish_clock(m, clock);
    start_period(m, clock);
    // The model stays as the solution left it, the windows' demands in it.
    raise_window_demands(m, clock.time);
    return clock;
}

}  // namespace

void solve_first_solution(Model& m, FileUnits& io, SolverWork& w) {
    solve_and_report(m, io, w, start_first_solution(m), true);
}

void solve_first_solution_for_tables(Model& m, FileUnits& io, SolverWork& w) {
    if (m.switch_count > 0 || m.solution_watch) {
        solve_first_solution(m, io, w);
        return;
    }
    solve_once(m, io, w, start_first_solution(m));
    settle_head_drops(m);
    compute_grades(m);
    io.flush_output();
}

void run_simulations(Model& m, FileUnits& io, SolverWork& w) {
    io.write(UNIT_CONSOLE, ANALYSIS_START);
    StepClock clock;
    m.topology_changed = 1;
    m.simulation_number = 1;
    publish_clock(m, clock);
    double started = clock.time;
    for (;;) {
        if (!run_period(m, io, w, clock)) return;
        const bool time_moved = clock.time > started;
        started = clock.time;
        if (m.simulation_number == INT32_MAX) error_exit();
        m.simulation_number += 1;
        if (m.simulation_number > simulations_asked(m, clock, time_moved)) error_exit();
    }
}

}  // namespace hydran
