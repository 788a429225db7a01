// Change records between simulations: a change set is read, echoed in the
// report under its own heading and applied to the network; it ends with
// the simulation record that governs the next one.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "network/card_layouts.h"
#include "network/exits.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "network/pipe_formulas.h"

namespace hydran {

namespace {

constexpr const char* CHANGE_HEADING =
    "(////' A SUMMARY OF CONDITIONS SPECIFIED FOR THE NEXT SIMULATION FOLLOWS'/)";
constexpr const char* PERIOD_LINE =
    "(/' PERIOD NO. =',I3,' -- TIME FROM INITIATION OF EPS =',F9.4,' HOURS')";
constexpr const char* TITLE_RECORDS = card_layout::TITLE;
constexpr const char* DEMAND_FACTOR_LINE =
    "(/' THE DEMANDS ARE CHANGED FROM ORIGINAL VALUES BY A FACTOR =',F7.2)";
constexpr const char* DEMAND_CHANGE_HEADING = "(/' THE FOLLOWING SPECIFIC DEMAND CHANGES ARE MADE :')";
constexpr const char* DEMAND_CHANGE_COLUMNS = "(' JUNCTION NUMBER       DEMAND')";
constexpr const char* NUMBER_AND_VALUE_ECHO = "(5X,I5,6X,4F12.2)";
constexpr const char* NO_SUCH_JUNCTION =
    "(/' *** SPECIFIC DEMAND CHANGE FOR JUNCTION',I6,' - THERE IS NO SUCH JUNCTION ***')";
constexpr const char* LINE_OPEN = "(' LINE',I5,' IS OPEN')";
constexpr const char* LINE_CLOSED = "(' LINE',I5,' IS CLOSED')";
constexpr const char* PIPE_CHANGE_HEADING = "(/' THE FOLLOWING CHANGES IN PIPE DATA ARE SPECIFIED')";
constexpr const char* ROUGHNESS_LINE =
    "(/' ALL PIPE ROUGHNESS VALUES ARE CHANGED BY A FACTOR =',F7.2)";
constexpr const char* FIXED_GRADE_LINE =
    "(/' FOR PIPE NUMBER',I4,' THE VALUE OF THE FIXED GRADE IS CHANGED TO',F7.1)";
constexpr const char* PIPE_HEADING =
    "(//'    PIPE NO. NODE NOS. LENGTH  DIAMETER  ROUGHNESS  MINOR LOSS K  FIXED GRADE')";
constexpr const char* PIPE_ECHO = "(3X,I4,3X,I4,I5,F11.1,F8.1,F11.1,F12.2,F13.2)";
constexpr const char* CHECK_VALVE_NOTE = "('  THERE IS A CHECK VALVE IN LINE NUMBER',I3)";
constexpr const char* TANK_FLOW_HEADING = "(/'    TANK NUMBER   EXTERNAL FLOWRATE')";
constexpr const char* NO_SUCH_TANK =
    "(/' *** TANK EXTERNAL FLOW CHANGE FOR TANK',I6,' - THERE IS NO SUCH TANK ***')";

constexpr int ROUGHNESS_BY_FACTOR = -1;
constexpr int ROUGHNESS_BY_INCREMENT = -2;

void read_new_title(Model& m, FileUnits& io) {
    io.read(UNIT_INPUT, TITLE_RECORDS, {In::chars(m.title_text, 4, 60)});
    m.title_flag = 1;
}

// Demands start again from the base demands of the data set; the fixed
// demand junctions are not scaled.
void rebuild_demands(Model& m, FileUnits& io) {
    if (m.demand_factor != 1.0f) io.write(UNIT_REPORT, DEMAND_FACTOR_LINE, {m.demand_factor});
    const int junctions = std::min(m.junction_count, m.JunctionTable.demand.capacity());
    for (int i = 1; i <= junctions; ++i) {
        m.JunctionTable.demand[i] = m.demand_factor * m.JunctionTable.base_demand[i];
    }
    const int fixed = std::min(m.fixed_demand_count, m.FixedDemandList.capacity());
    for (int k = 1; k <= fixed; ++k) {
        // An entry that names no junction has nothing to keep fixed.
        const int j = junction_index_of(m, m.FixedDemandList[k]);
        if (j != 0) m.JunctionTable.demand[j] = m.JunctionTable.base_demand[j];
    }
}

// A change record of a number and a value (a junction's demand, a tank's
// external flow), echoed in the report as read.
void read_number_and_value(const Model& m, FileUnits& io, int32_t& number, float& value) {
    io.read(UNIT_INPUT, m.layouts().number_and_value, {number, value});
    io.write(UNIT_REPORT, NUMBER_AND_VALUE_ECHO, {number, value});
}

void apply_demand_changes(Model& m, FileUnits& io) {
    if (m.demand_change_count == 0) return;
    check_count(io, "SPECIFIC DEMAND CHANGES", INT32_MAX, m.demand_change_count);
    io.write(UNIT_REPORT, DEMAND_CHANGE_HEADING);
    io.write(UNIT_REPORT, DEMAND_CHANGE_COLUMNS);
    for (int r = 0; r < m.demand_change_count; ++r) {
        int32_t number = 0;
        float demand = 0.0f;
        read_number_and_value(m, io, number, demand);
        if (number == 0) error_exit();
        const int j = junction_index_of(m, number);
        if (j == 0) {
            io.write(UNIT_REPORT, NO_SUCH_JUNCTION, {number});
            error_exit();
        }
        // Stored like the demand of a junction record: a withdrawal negative.
        m.JunctionTable.demand[j] = -demand / m.flow_factor;
    }
}

void toggle_line(Model& m, FileUnits& io, int number) {
    const int p = pipe_index_of(m, number);
    if (p == 0) error_exit();
    PipeTableT& t = m.PipeTable;
    if (t.closed[p] != 0) {
        // An opened line is an ordinary line, whatever it was before.
        t.closed[p] = 0;
        t.type_code[p] = 0;
        io.write(UNIT_REPORT, LINE_OPEN, {number});
        if (t.pump_index[p] != 0) t.flow[p] = first_flow_estimate(t.diameter[p]);
    } else {
        t.closed[p] = 1;
        t.type_code[p] = 2;
        io.write(UNIT_REPORT, LINE_CLOSED, {number});
    }
}

void apply_line_changes(Model& m, FileUnits& io) {
    if (m.line_change_count == 0) return;
    check_count(io, "LINES OPENED OR CLOSED", m.field_max(), m.line_change_count);
    std::vector<int32_t> list(static_cast<std::size_t>(m.line_change_count));
    io.read(UNIT_INPUT, m.layouts().number_list, {std::span<int32_t>(list)});
    m.topology_changed = 1;
    for (int k = 0; k < m.line_change_count; ++k) toggle_line(m, io, list[static_cast<std::size_t>(k)]);
}

void change_all_roughness(Model& m, FileUnits& io, int code, float value) {
    io.write(UNIT_REPORT, ROUGHNESS_LINE, {value});
    const int pipes = std::min(m.pipe_count, m.PipeTable.roughness.capacity());
    for (int p = 1; p <= pipes; ++p) {
        if (code == ROUGHNESS_BY_FACTOR) m.PipeTable.roughness[p] = m.PipeTable.roughness[p] * value;
        if (code == ROUGHNESS_BY_INCREMENT) m.PipeTable.roughness[p] = m.PipeTable.roughness[p] + value;
        set_pipe_resistance(m, p);
    }
}

int external_node(const Model& m, int node) {
    return node > 0 ? int(m.JunctionTable.number[node]) : 0;
}

// The pump of a changed pipe keeps its slot in the pump table; a pipe that
// gets its first pump takes the next slot.
void change_pump(Model& m, FileUnits& io, int p, int number, float field) {
    PipeTableT& t = m.PipeTable;
    if (field == 0.0f) {
        t.pump_index[p] = 0;
        return;
    }
    int slot = t.pump_index[p];
    if (slot == 0) {
        slot = m.add_pump();
    }
    t.pump_index[p] = slot;
    if (t.type_code[p] != 2) t.type_code[p] = 0;
    t.type_code[p] = read_pump_into_slot(m, io, slot, field, number, t.type_code[p], true);
}

// A full pipe record: all data of the pipe, with its pump.
void replace_pipe(Model& m, FileUnits& io, int p, int number) {
    PipeTableT& t = m.PipeTable;
    const int32_t old_type = t.type_code[p];
    const int32_t old_closed = t.closed[p];
    int32_t node1 = 0, node2 = 0;  // read to stay in the columns; the nodes never change
    float diameter = 0.0f, minor_k = 0.0f, pump_field = 0.0f;
    io.read(UNIT_INPUT, m.layouts().pipe,
            {t.type_code[p], node1, node2, t.length[p], diameter, t.roughness[p], minor_k, pump_field});
    if (t.type_code[p] != old_type) m.topology_changed = 1;
    io.write(UNIT_REPORT, PIPE_ECHO,
             {number, external_node(m, t.node1[p]), external_node(m, t.node2[p]), t.length[p], diameter,
              t.roughness[p], minor_k, t.fixed_grade[p]});
    write_pipe_value_warnings(io, t.length[p], diameter, t.roughness[p]);
    change_pump(m, io, p, number, pump_field);
    t.diameter[p] = diameter / m.diameter_factor;
    t.minor_k[p] = minor_k;
    t.minor_coef[p] = minor_loss_coefficient(m.dw_constant, minor_k, t.diameter[p]);
    if (t.type_code[p] == 1 && t.pump_index[p] == 0) io.write(UNIT_REPORT, CHECK_VALVE_NOTE, {number});
    if (t.type_code[p] >= 2) io.write(UNIT_REPORT, LINE_CLOSED, {number});
    set_pipe_resistance(m, p);
    t.closed[p] = t.type_code[p] >= 2 ? 1 : 0;
    // The trials must analyse the equations again whenever the set of
    // closed lines changes, also when the type code stays (a check valve
    // the trials had closed is open again).
    if (t.closed[p] != old_closed) m.topology_changed = 1;
}

void apply_pipe_changes(Model& m, FileUnits& io) {
    if (m.pipe_change_count == 0) return;
    check_count(io, "PIPE CHANGES", INT32_MAX, m.pipe_change_count);
    io.write(UNIT_REPORT, PIPE_CHANGE_HEADING);
    bool heading_written = false;
    for (int r = 0; r < m.pipe_change_count; ++r) {
        int32_t n = 0;
        float value = 0.0f;
        io.read(UNIT_INPUT, m.layouts().pipe_change, {n, value});
        if (n <= 0) {
            change_all_roughness(m, io, n, value);
            continue;
        }
        const int p = pipe_index_of(m, n);
        if (p == 0) error_exit();
        if (value != 0.0f) {
            io.write(UNIT_REPORT, FIXED_GRADE_LINE, {n, value});
            m.PipeTable.fixed_grade[p] = value;
            continue;
        }
        if (!heading_written) io.write(UNIT_REPORT, PIPE_HEADING);
        heading_written = true;
        replace_pipe(m, io, p, n);
    }
}

void apply_tank_flow_changes(Model& m, FileUnits& io) {
    if (m.tank_flow_change_count == 0) return;
    check_count(io, "TANK FLOW CHANGES", INT32_MAX, m.tank_flow_change_count);
    io.write(UNIT_REPORT, TANK_FLOW_HEADING);
    for (int r = 0; r < m.tank_flow_change_count; ++r) {
        int32_t k = 0;
        float flow = 0.0f;
        read_number_and_value(m, io, k, flow);
        if (k < 1 || k > m.tank_count || k > m.TankTable.external_flow.capacity()) {
            io.write(UNIT_REPORT, NO_SUCH_TANK, {k});
            error_exit();
        }
        // Kept in the report's flow units, as the tank records give it.
        m.TankTable.external_flow[k] = flow;
    }
}

}  // namespace

void apply_change_set(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT, CHANGE_HEADING);
    if (m.eps_flag > 0) io.write(UNIT_REPORT, PERIOD_LINE, {m.simulation_number, m.eps_time});
    if (m.new_title_flag != 0) read_new_title(m, io);
    rebuild_demands(m, io);
    apply_demand_changes(m, io);
    apply_line_changes(m, io);
    apply_pipe_changes(m, io);
    m.eps_period = m.next_period != 0.0f ? m.next_period : m.eps_period_input;
    apply_tank_flow_changes(m, io);
    read_simulation_record(m, io);
    m.next_change_code = m.next_change_time;
    if (m.demand_factor == 0.0f) m.demand_factor = 1.0f;
}

}  // namespace hydran
