// The network model: every table and scalar that the phases of a run hand
// over to one another. There is exactly one Model per run; it is passed
// explicitly to every phase. Tables are indexed from 1 (element 0 unused).
#pragma once

#include <array>
#include <cstdint>

namespace hydran {

// Capacities.
constexpr int MAXPIPE = 1000;            // pipes, and junctions
constexpr int MAXJUNC = 1000;
constexpr int MAXNUM = 2000;             // first pipe/node number not allowed
constexpr int MAXPUMP = 50;
constexpr int MAXFGN = 80;
constexpr int MAXPRV = 80;
constexpr int MAXPIPES_AT_JUNCTION = 13;
constexpr int MAXTANK = 50;
constexpr int MAXSWITCH = 40;
constexpr int MAXINCIDENCE = 7500;
constexpr int MAXSELECTED = 50;          // each selection list
constexpr int MAXFIXED_DEMAND = 50;
constexpr int MAXLINE_CHANGES = 700;     // open/close list of a change set
constexpr int MAXSIMULATIONS = 100;
constexpr int MAXSOLVES_PER_PERIOD = 8;
// Entries of the sparse factor store: the systems of 1000-pipe grids need
// about 21000 (matrix plus fill-in), so room for twice that.
constexpr int MATRIX_SPACE = 40 * MAXPIPE;

// A fixed-capacity table indexed 1..N. Element 0 exists but is never used,
// so that the indices of the data file can be used as they stand.
template <typename T, int N>
struct Table {
    std::array<T, N + 1> v{};
    T& operator[](int i) { return v[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return v[static_cast<std::size_t>(i)]; }
    static constexpr int capacity() { return N; }
    void clear() { v.fill(T{}); }
    T* data1() { return v.data() + 1; }             // element 1
    const T* data1() const { return v.data() + 1; }
};

struct PipeTableT {
    Table<int16_t, MAXPIPE> number, node1, node2, closed, pump_index;
    Table<float, MAXPIPE> length, diameter, roughness, fixed_grade, flow,
        resistance, minor_coef, head_drop;
    Table<int32_t, MAXPIPE> type_code, topo_mark;
};

struct JunctionTableT {
    Table<int16_t, MAXJUNC> number;
    Table<float, MAXJUNC> demand, base_demand, elevation, grade, pressure;
    // Row starts of the equation structure: NP + 1 entries.
    Table<int16_t, MAXPIPE + 1> first_link;
};

struct FgnTableT {
    Table<int32_t, MAXFGN> junction;  // external number of the junction end
    Table<int32_t, MAXFGN> pipe;      // internal pipe index
};

struct PrvTableT {
    Table<int32_t, MAXPRV> junction, line;
    Table<float, MAXPRV> grade;
};

struct PumpTableT {
    Table<float, MAXPUMP> power, exponent, coef, shutoff_head, max_flow,
        slope, intercept;
};

struct TankTableT {
    Table<int32_t, MAXTANK> pipe, status;
    Table<float, MAXTANK> max_elevation, min_elevation, diameter,
        external_flow;
};

struct SwitchTableT {
    Table<int32_t, MAXSWITCH> pipe, junction, type;
    Table<float, MAXSWITCH> value1, value2, current_value;
};

struct PseudoLoopTableT {
    Table<int32_t, MAXFGN> root_pipe, fgn_pipe;
};

// Per-junction work tables of the topology phase.
struct TopologyWork {
    Table<int16_t, MAXJUNC> node_reached, node_visited;
    Table<int16_t, MAXJUNC> tree_pipe, search_queue;
    Table<int16_t, MAXJUNC + 1> loop_path;
    int loop_path_length = 0;
    // Junctions left unreached by a connectivity check, and the two
    // breadth-first frontiers of the open-path check (sized to the
    // junction capacity so that no pass can overflow them).
    Table<int16_t, MAXJUNC> disconnected_list, frontier, next_frontier;
    int disconnected_count = 0;
};

struct Model {
    // ---- answers of the start-up dialogue
    bool lineplot = false;  // the LINEPLOT answer was Y
    // Work left for the whole run in pipe-trials (one trial of an NP-pipe
    // network costs NP); negative: no limit. Only a harness that must end
    // every input quickly (the fuzz target) sets it: the limits of a data set
    // bound a run, but 99999 trials by 8 solutions by 100 simulations of
    // many data sets is still hours.
    int64_t trial_work_left = -1;

    // ---- control record
    int32_t eps_flag = 0, unit_code = 0, pipe_count = 0, junction_count = 0,
            prv_count = 0, stop_flag = 0, echo_level = 0, verify_flag = 0,
            max_trials = 0;
    float accuracy_limit = 0, specific_gravity = 0, viscosity = 0;
    int32_t layout_code = 0, numbering_flag = 0;
    char title_text[240] = {};
    int32_t title_flag = 0, results_unit_index = 0;

    // ---- unit constants of the data set
    float flow_factor = 1.0f, hw_constant = 4.73f, dw_constant = 0.02517f,
          power_factor = 8.814f, diameter_factor = 12.0f,
          headloss_exponent = 1.85f;

    // ---- tables
    PipeTableT PipeTable;
    JunctionTableT JunctionTable;
    Table<int16_t, MAXINCIDENCE> IncidenceList;
    Table<int16_t, MAXNUM> PipeNumberMap, NodeNumberMap, NodePresent,
        PrvInputMark;
    FgnTableT FgnTable;
    PrvTableT PrvTable;
    PumpTableT PumpTable;
    TankTableT TankTable;
    SwitchTableT SwitchTable;
    Table<int16_t, MAXSELECTED> SelectedPipeList, SelectedJunctionList;
    Table<int16_t, MAXFIXED_DEMAND> FixedDemandList;
    PseudoLoopTableT PseudoLoopTable;
    TopologyWork topo;

    // ---- counts of the data set
    int32_t fgn_count = 0, fgn_count_less_one = 0, first_fgn_pipe = 0,
            pump_count = 0, incidence_count = 0, equation_count = 0,
            loop_count = 0, highest_node_number = 0;

    // ---- option record
    int32_t output_selection = 0, extreme_count = 0, selected_pipe_count = 0,
            selected_junction_count = 0, equation_file_mode = 0,
            skip_count = 0;

    // ---- EPS record
    float eps_duration = 1000.0f, eps_period = 1.0f, eps_period_input = 1.0f;
    int32_t tank_count = 0, fixed_demand_count = 0, switch_count = 0;
    // Nonzero: a switch at the junction of a tank's pipe ends the step at
    // the moment the tank's level brings that junction's grade to the
    // switching value, and acts there (columns 36-40, blank in older files).
    int32_t switch_timing = 0;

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
    int32_t topology_changed = 1;

    // ---- results of the report of one solution
    float net_system_demand = 0;
    Table<float, MAXFGN> FixedGradeResultList;
    int32_t fixed_grade_result_count = 0;
    Table<float, MAXPUMP> PumpHeadResultList;
    int32_t pump_head_result_count = 0;

    // Clears the tables that start every data set afresh. Tables not
    // cleared here keep their values until the input overwrites them.
    void clear_for_data_set();
};

}  // namespace hydran
