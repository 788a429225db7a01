// The network model: every table and scalar that the phases of a run hand
// over to one another. There is exactly one Model per run; it is passed
// explicitly to every phase. Tables are indexed from 1 (element 0 unused).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "network/card_layouts.h"
#include "network/format_limits.h"
#include "network/rule_table.h"
#include "network/table.h"

namespace hydran {

// Every table is sized from the data set's own counts and highest numbers
// (network/table.h); the only limits left are those of the card format
// (network/format_limits.h) and the machine's memory.

// Solutions within one period, whatever the data.
constexpr int MAXSOLVES_PER_PERIOD = 8;

struct PipeTableT {
    Table<int32_t> number, node1, node2, closed, pump_index;
    Table<float> length, diameter, roughness, fixed_grade, flow,
        resistance, minor_coef, head_drop;
    // The minor loss coefficient K as the data gave it (minor_coef follows
    // from it and the diameter), kept for a change of the diameter alone.
    Table<float> minor_k;
    Table<int32_t> type_code, topo_mark;
    // The control valve the line holds (its ValveTable entry), 0 for none.
    Table<int32_t> valve_index;
};

struct JunctionTableT {
    Table<int32_t> number;
    Table<float> demand, base_demand, elevation, grade, pressure;
    // Row starts of the equation structure: NP + 1 entries.
    Table<int32_t> first_link;
};

struct FgnTableT {
    Table<int32_t> junction;  // external number of the junction end
    Table<int32_t> pipe;      // internal pipe index
};

struct PrvTableT {
    Table<int32_t> junction, line;
    Table<float> grade;
};

// Control valves of a line other than PRVs and check valves, given by the
// valve records: their kinds (VALVE_FCV ...), the line (internal index),
// the setting in internal units (a flow for an FCV, a grade for a PSV, a
// head for a PBV), and
// for a GPV the points of its head-loss curve, ValveCurve entries
// curve_first .. curve_first + curve_points - 1 in order of flow. `active`
// is the state the trials leave: an FCV that holds its flow (1) or opens
// fully (0), kept from one solution to the next; `head_difference` the
// grade difference across an active FCV's line, `switches` how often its
// state changed in the current solution.
constexpr int VALVE_FCV = 1, VALVE_PSV = 2, VALVE_PBV = 3, VALVE_GPV = 4;
struct ValveTableT {
    Table<int32_t> pipe, kind, active, switches, curve_first, curve_points;
    // A PSV's second junction, which its line feeds (the line's own second
    // end is its fixed grade node).
    Table<int32_t> fed_junction;
    Table<float> setting, head_difference;
};

// The points of the GPV head-loss curves (flow, head loss, internal
// units), one curve after the other.
// A PRV or PSV of a data set under the INP format's laws, as the peer
// models it: active, its valve line holding the grade of its setting
// downstream (a PRV) or upstream (a PSV) of it; open, when the grades
// leave it nothing to hold, a plain line with the valve's own loss between
// its two junctions; closed against reverse flow. The open state is a
// line of its own (`open_line`, a copy of the valve line's data that no
// report lists): each state is a pattern of the two lines, open or closed.
struct OpenLine {
    int32_t valve_line = 0, open_line = 0;
    bool psv = false;
    int32_t valve = 0;  // its PrvTable (a PRV) or ValveTable (a PSV) entry
    // Changes of state in the current solution, and the head across the
    // valve line in its direction after the last trial (the grade
    // difference while it is closed).
    int32_t switches = 0;
    // Held fully open by a rule (the INP format's OPEN status): the open
    // line open and the valve line closed, whatever the grades, until a
    // rule closes the valve, gives it a setting or makes it active again.
    bool held_open = false;
    float valve_line_head = 0.0f;
    // True while the valve line stands for the open line in the report
    // (see solver/pressure_valves.h).
    bool shown_open = false;
};

struct ValveCurveT {
    Table<float> flow, head;
};

struct PumpTableT {
    Table<float> power, exponent, coef, shutoff_head, max_flow,
        slope, intercept;
    // The pump data record as read (heads and flows of its three points,
    // flows in the data set's unit), zero for a pump given by its power.
    Table<float> head1, flow1, head2, flow2, head3, flow3;
    // A curve of more than three points: its points, in order of flow, are
    // PumpCurve entries curve_first .. curve_first + curve_points - 1,
    // followed from point to point; 0 points: the three-point law.
    Table<int32_t> curve_first, curve_points;
};

// The points of the pump curves of more than three points (flows in
// internal units), one after the other.
struct PumpCurveT {
    Table<float> flow, head;
};

struct TankTableT {
    Table<int32_t> pipe, status;
    Table<float> max_elevation, min_elevation, diameter,
        external_flow;
    // A tank given by a volume curve: its points are TankCurve entries
    // curve_first .. curve_first + curve_points - 1 (grades rising); 0
    // points: the cylinder of its diameter.
    Table<int32_t> curve_first, curve_points;
};

// The points of the tanks' volume curves: water surface grade and the
// volume held up to it (ft3 or m3), one curve after the other.
struct TankCurveT {
    Table<float> grade, volume;
};

struct SwitchTableT {
    Table<int32_t> pipe, junction, type;
    Table<float> value1, value2, current_value;
};

struct PseudoLoopTableT {
    Table<int32_t> root_pipe, fgn_pipe;
};

// Per-junction work tables of the topology phase.
struct TopologyWork {
    Table<int32_t> node_reached, node_visited;
    Table<int32_t> tree_pipe, search_queue;
    int search_tail = 0;  // last filled position of search_queue
    Table<int32_t> loop_path;
    int loop_path_length = 0;
    // Free pipes at each junction while the loop search prunes (kept as
    // pipes are used up, so a junction of many pipes is not recounted).
    Table<int32_t> free_pipe_count;
    // A fixed grade pipe at each junction whose pseudo-loop is made (or the
    // root pipe), 0 for none: where rows end in networks beyond the old
    // capacity.
    Table<int32_t> fgn_anchor;
    // Junctions left unreached by a connectivity check, and the two
    // breadth-first frontiers of the open-path check (sized to the
    // junction capacity so that no pass can overflow them).
    Table<int32_t> disconnected_list, frontier, next_frontier;
    int disconnected_count = 0;
    // Junctions left out of the current solution because closed lines cut
    // them off (1), with the EPS record's cut-off code; cut_off_count of
    // them. The report shows them without grade and pressure.
    Table<int32_t> cut_off;
    int cut_off_count = 0;
};

// Work tables of the report of one solution: the frontiers of the grade
// computation, the minima of the pressure extremes, the PRV line marks.
struct ReportWork {
    Table<int32_t> grade_frontier, next_grade_frontier, grade_reached;
    Table<int32_t> min_junction;
    Table<float> min_pressure;
    Table<int32_t> prv_line_mark;
};

// Bytes of the tables of a data set of about a thousand pipes and
// junctions: the room a run's block offers them before the tables of a
// larger data set go on into memory from the system.
std::size_t model_table_bytes();

struct Model {
    // ---- answers of the start-up dialogue
    bool lineplot = false;  // the LINEPLOT answer was Y
    // Work left for the whole run in pipe-trials (one trial of an NP-pipe
    // network costs NP); negative: no limit. Only a harness that must end
    // every input quickly (the fuzz target) sets it: the limits of a data set
    // bound a run, but 99999 trials by 8 solutions by 100 simulations of
    // many data sets is still hours.
    int64_t trial_work_left = -1;
    // Called with the model after the report of every solution, while the
    // pipe table holds that solution's flows (closed lines at 0): a
    // program that runs a network in memory to learn from its results
    // (the converter, which fits pump curves where the pumps work) reads
    // them here. None in a plain run.
    std::function<void(const Model&)> solution_watch;

    // ---- control record
    int32_t eps_flag = 0, unit_code = 0, pipe_count = 0, junction_count = 0,
            prv_count = 0, stop_flag = 0, echo_level = 0, verify_flag = 0,
            max_trials = 0;
    float accuracy_limit = 0, specific_gravity = 0, viscosity = 0;
    int32_t layout_code = 0, numbering_flag = 0;
    // The control record's node field code (a W in column 2): the pipe
    // records of the data set name their nodes in five columns.
    bool wide_nodes = false;
    // Set by the caller before the input is read: the input holds the
    // records an import hands to the run in memory, whose number and count
    // fields are ten columns wide (network/card_layouts.h), not a card set.
    bool unbounded_records = false;
    // The layouts of the data set's records.
    const card_layout::RecordLayouts& layouts() const {
        return card_layout::record_layouts(unbounded_records, wide_nodes);
    }
    // The highest count or number the data set's records can hold.
    int32_t field_max() const { return unbounded_records ? UNBOUNDED_MAX : FIVE_COLUMN_MAX; }
    char title_text[240] = {};
    int32_t title_flag = 0, results_unit_index = 0;

    // ---- unit constants of the data set
    float flow_factor = 1.0f, hw_constant = 4.73f, dw_constant = 0.02517f,
          power_factor = 8.814f, diameter_factor = 12.0f,
          headloss_exponent = 1.85f;

    // ---- tables
    PipeTableT PipeTable;
    JunctionTableT JunctionTable;
    Table<int32_t> IncidenceList;
    Table<int32_t> PipeNumberMap, NodeNumberMap, NodePresent,
        PrvInputMark;
    FgnTableT FgnTable;
    PrvTableT PrvTable;
    PumpTableT PumpTable;
    ValveTableT ValveTable;
    ValveCurveT ValveCurve;
    TankTableT TankTable;
    SwitchTableT SwitchTable;
    // Rules and controls of the EPS (the rule records; none in most data sets).
    RuleTableT RuleTable;
    Table<int32_t> SelectedPipeList, SelectedJunctionList;
    Table<int32_t> FixedDemandList;
    PseudoLoopTableT PseudoLoopTable;
    TopologyWork topo;
    ReportWork report_work;

    // ---- counts of the data set
    int32_t fgn_count = 0, fgn_count_less_one = 0, first_fgn_pipe = 0,
            pump_count = 0, incidence_count = 0, equation_count = 0,
            loop_count = 0, highest_node_number = 0;

    // ---- option record
    int32_t output_selection = 0, extreme_count = 0, selected_pipe_count = 0,
            selected_junction_count = 0, equation_file_mode = 0,
            skip_count = 0;
    // Nonzero: the head-loss laws of the INP format, as the peer solver
    // applies them (columns 31-35; blank in older files: the program's own).
    int32_t inp_head_loss = 0;
    // Nonzero: the demands of the junctions are driven by their pressure
    // (columns 36-40; the record of the three values below follows the
    // option record). A junction of positive demand D at pressure head p
    // draws D ((p - min) / (required - min))^exponent, nothing below the
    // minimum and D in full from the required pressure head on.
    int32_t pressure_demand_code = 0;
    float pressure_exponent = 0.5f, minimum_pressure_head = 0.0f, required_pressure_head = 0.0f;
    // The lines that draw those demands (network/demand_lines.h): one from
    // every junction to a fixed grade node at its elevation plus the
    // minimum pressure head, stored after the pipes of the data set, from
    // first_demand_line on. Zero lines without pressure-driven demands.
    int32_t demand_line_count = 0, first_demand_line = 0;
    // The open lines of the PRVs and PSVs of a data set under the INP
    // format's laws (network/open_lines.h), stored after its pipes and
    // before the demand lines: `open_lines` one entry per valve,
    // `open_line_pair` the entry (1-based, 0 for none) of each valve line.
    std::vector<OpenLine> open_lines;
    std::vector<int32_t> open_line_pair;
    int32_t open_line_count() const { return int32_t(open_lines.size()); }
    // The pipes of the data set, without the demand lines and open lines.
    int32_t network_pipe_count() const { return pipe_count - demand_line_count - open_line_count(); }

    // ---- EPS record
    float eps_duration = 1000.0f, eps_period = 1.0f, eps_period_input = 1.0f;
    int32_t tank_count = 0, fixed_demand_count = 0, switch_count = 0;
    // Valve records (columns 41-45 of the option record, blank in older
    // files) and the curve points they hold.
    int32_t valve_count = 0, valve_curve_point_count = 0;
    // Nonzero: a switch at the junction of a tank's pipe ends the step at
    // the moment the tank's level brings that junction's grade to the
    // switching value, and acts there (columns 36-40, blank in older files).
    int32_t switch_timing = 0;
    // Nonzero: junctions that closed lines cut off from every fixed grade
    // node are left out of the solution (their demands unsupplied, no
    // pressure) and reported, and the run goes on (columns 41-45, blank in
    // older files: the run ends on the separation).
    int32_t cut_off_goes_on = 0;
    // Rule records after the switch records (columns 46-50) and the hours
    // between rule moments (columns 51-60; blank: a tenth of the period).
    int32_t rule_count = 0;
    float rule_step_input = 0;

    // ---- demands raised over a time window of an EPS, by a caller that
    // runs the data set in memory (no record gives them): each adds
    // `extra` (stored as a demand is, a withdrawal negative) to its
    // junction's demand in every solution from `from` up to, not including,
    // `to` (hours), and the steps of the analysis end at both times, as at
    // the time of a change set.
    struct DemandWindow {
        int32_t junction = 0;
        float extra = 0;
        double from = 0, to = 0;
    };
    std::vector<DemandWindow> demand_windows;

    // ---- simulation record (the one read last)
    float next_change_time = 0, next_change_code = 0;
    int32_t demand_change_count = 0, line_change_count = 0,
            pipe_change_count = 0, new_title_flag = 0;
    float demand_factor = 1.0f, next_period = 0;
    int32_t tank_flow_change_count = 0;

    // ---- simulation state
    float eps_time = 0;
    int32_t simulation_number = 1, solve_count = 0;
    float period_end_time = 0, time_step = 0;
    // eps_time as the clock keeps it, in double precision (rule moments).
    double clock_hours = 0;
    int32_t topology_changed = 1;

    // ---- the trials of the last solution: how many, and whether they
    // reached the accuracy limit
    int32_t solution_trials = 0;
    bool solution_converged = false;

    // ---- results of the report of one solution
    float net_system_demand = 0;
    Table<float> FixedGradeResultList;
    int32_t fixed_grade_result_count = 0;
    Table<float> PumpHeadResultList;
    PumpCurveT PumpCurve;
    int curve_point_count = 0;  // entries of PumpCurve in use
    TankCurveT TankCurve;
    int tank_curve_point_count = 0;  // entries of TankCurve in use
    int32_t pump_head_result_count = 0;

    // Where the tables take their memory while it has room (the run's
    // block); none: from the system.
    ZeroedMemory* memory = nullptr;

    // Clears the tables that start every data set afresh, sized to the
    // pipe count of the control record (the junction tables and the number
    // maps start empty and grow as the pipe records name junctions and
    // numbers). Tables not cleared here keep their values until the input
    // overwrites them.
    void clear_for_data_set();
    // The junction-indexed tables for `junctions` junctions (after the
    // numbering), and the row starts for every row of the equations.
    void size_junction_tables(int junctions);
    // The number maps reach `number` (0 < number <= field_max()).
    void note_number(int number);
    // The pipe-indexed tables reach pipe `np`, for lines added after the
    // pipes of the data set.
    void grow_pipe_tables(int np);
    // Every table sized at once for a network built without the input
    // records (tests, benchmarks, other programs): `pipes` pipes (and as
    // many fixed grade nodes, pumps, PRVs, tanks, switches and list
    // entries at most), `junctions` junctions, numbers up to
    // `highest_number`.
    void size_for_network(int pipes, int junctions, int highest_number);
    // A new slot in the pump table: pump_count + 1, returned.
    int add_pump();
    // Room for `entries` entries of the equation structure.
    void size_equation_entries(int entries);
    // `table` holds at least n entries, with room for later growth; a
    // shortage of memory is reported naming `what`.
    template <typename T>
    void grow(Table<T>& table, int n, const char* what) {
        try {
            table.grow_by_half(n, memory);
        } catch (MemoryShortage& shortage) {
            shortage.what = what;
            throw;
        }
    }
};

}  // namespace hydran
