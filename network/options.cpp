// The option record and what it announces: output selection, the EPS
// record with its tanks, fixed demands and pressure switches, and the
// simulation record that opens the first simulation.
#include <cmath>
#include <span>

#include "network/card_layouts.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "topology/topology.h"

namespace hydran {

namespace {

// Grows t to at least n entries and hands out elements 1 to n, so the read and the echo cover the
// n numbers of this data set and not the spare room the table may have behind them.
std::span<int32_t> list_of(Model& m, Table<int32_t>& t, int n) {
    m.grow(t, n, "SELECTION LISTS");
    return {t.data1(), static_cast<std::size_t>(n)};
}

// The lists stand in the input in this order, pipes before junctions, and a list whose count is
// zero has no record. With output selection 0 the function returns before any list is read, even
// where the option record gives counts, so the input must hold none then.
void read_output_selection(Model& m, FileUnits& io) {
    if (m.output_selection == 0) {
        io.write(UNIT_REPORT, "(//' OUTPUT SELECTION:  ALL RESULTS ARE OUTPUT EACH PERIOD')");
        return;
    }
    io.write(UNIT_REPORT, "(/' OUTPUT SELECTION:  THE FOLLOWING RESULTS ARE OUTPUT')");
    io.write(UNIT_REPORT,
             "(' RESULTS ARE OUTPUT FOR ALL PIPES WITH PUMPS  -  CLOSED PIPES ARE NOTED')");
    if (m.selected_pipe_count != 0) {
        // The count is checked before it sizes the list and sets how many numbers the read takes.
        check_count(io, "SELECTED PIPES", m.field_max(), m.selected_pipe_count);
        auto list = list_of(m, m.SelectedPipeList, m.selected_pipe_count);
        io.read(UNIT_INPUT, m.layouts().number_list, {list});
        io.write(UNIT_REPORT, "(' RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :',20I4)",
                 {std::span<const int32_t>(list)});
    }
    if (m.selected_junction_count != 0) {
        check_count(io, "SELECTED JUNCTIONS", m.field_max(), m.selected_junction_count);
        auto list = list_of(m, m.SelectedJunctionList, m.selected_junction_count);
        io.read(UNIT_INPUT, m.layouts().number_list, {list});
        io.write(UNIT_REPORT, "(' RESULTS ARE OUTPUT FOR THE FOLLOWING JUNCTION NODES :',15I4)",
                 {std::span<const int32_t>(list)});
    }
}

// The volume curve of tank k, `points` (grade, volume) pairs four to a
// record after its tank record. Its grades must rise and its volumes not
// fall, or a level has no volume (or a volume no level); two points at
// least make a curve.
void read_volume_curve(Model& m, FileUnits& io, int k, int32_t points) {
    auto& t = m.TankTable;
    // Cleared first, so that a tank without a curve is the cylinder of its diameter, whatever an
    // earlier data set left in this entry.
    t.curve_first[k] = 0;
    t.curve_points[k] = 0;
    if (points == 0) return;
    // A count out of range goes to error_exit and not to stop_flag: it would size the tables and
    // tell how many records to read.
    if (points < 0 || points > m.field_max()) error_exit();
    // The curves are packed one after the other: if tank 1 has 5 points they fill entries 1 to 5,
    // and the curve of tank 2 starts at entry 6.
    const int first = m.tank_curve_point_count + 1;
    m.grow(m.TankCurve.grade, m.tank_curve_point_count + points, "TANK CURVES");
    m.grow(m.TankCurve.volume, m.tank_curve_point_count + points, "TANK CURVES");
    // Five points take two records: the first fills four entries, the second one, and the other
    // six values of the second record are read but dropped.
    for (int n = 0; n < points; n += 4) {
        float v[8] = {};
        io.read(UNIT_INPUT, card_layout::VOLUME_POINTS, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        for (int j = 0; j < 4 && n + j < points; ++j) {
            ++m.tank_curve_point_count;
            m.TankCurve.grade[m.tank_curve_point_count] = v[2 * j];
            m.TankCurve.volume[m.tank_curve_point_count] = v[2 * j + 1];
        }
    }
    // Entered before the curve is checked, so that the tank summary also echoes a curve that
    // fails.
    t.curve_first[k] = first;
    t.curve_points[k] = points;
    bool usable = points >= 2;
    // The first point is compared with nothing, since the entry before it belongs to another
    // tank's curve or is the unused element 0. Grades 100, 110, 110 fail at the third point, while
    // volumes 0, 500, 500 pass.
    for (int n = first; n < first + points && usable; ++n)
        usable = std::isfinite(m.TankCurve.grade[n]) && std::isfinite(m.TankCurve.volume[n]) &&
                 (n == first || (m.TankCurve.grade[n] > m.TankCurve.grade[n - 1] &&
                                 m.TankCurve.volume[n] >= m.TankCurve.volume[n - 1]));
    // Setting stop_flag instead of leaving lets the remaining records be read and their errors
    // reported too.
    if (!usable) {
        io.write(UNIT_REPORT,
                 "(/' *** THE VOLUME CURVE OF TANK',I3,' NEEDS TWO POINTS OR MORE, GRADES RISING AND VOLUMES NOT FALLING ***')",
                 {k});
        m.stop_flag = 1;
    }
}

// Prints three points to a line. The span covers just the values filled in, so a curve of 5 points
// gives a line of six values and one of four, without zeros for points that do not exist.
void echo_volume_curve(const Model& m, FileUnits& io, int k) {
    const int first = m.TankTable.curve_first[k], points = m.TankTable.curve_points[k];
    io.write(UNIT_REPORT, "(' TANK',I3,' VOLUME CURVE (WATER SURFACE ELE., VOLUME):')", {k});
    for (int n = 0; n < points; n += 3) {
        float values[6] = {};
        int count = 0;
        for (int j = 0; j < 3 && n + j < points; ++j) {
            values[count++] = m.TankCurve.grade[first + n + j];
            values[count++] = m.TankCurve.volume[first + n + j];
        }
        io.write(UNIT_REPORT, "(10X,3(F12.2,F14.2))", {std::span<const float>(values, std::size_t(count))});
    }
}

// Reads each tank record together with the curve records that follow it, and echoes the tanks only
// when all are read; a message about a bad curve therefore stands between the headings and the
// rows. The pipe data must be in the model already, as the starting state comes from it.
void read_tank_records(Model& m, FileUnits& io) {
    check_count(io, "TANKS", m.field_max(), m.tank_count);
    auto& t = m.TankTable;
    for (Table<int32_t>* table : {&t.pipe, &t.status}) m.grow(*table, m.tank_count, "TANK TABLE");
    for (Table<float>* table : {&t.max_elevation, &t.min_elevation, &t.diameter, &t.external_flow})
        m.grow(*table, m.tank_count, "TANK TABLE");
    io.write(UNIT_REPORT,
             "(/' THE SYSTEM CONTAINS',I3,' VARIABLE HEAD TANKS - TANK DATA IS SUMMARIZED BELOW')",
             {m.tank_count});
    io.write(UNIT_REPORT,
             "(' TANK NO.  CONNECTING PIPE  MAXIMUM ELEVATION  MINIMUM ELEVATION  TANK DIAMETER')");
    for (Table<int32_t>* table : {&t.curve_first, &t.curve_points}) m.grow(*table, m.tank_count, "TANK TABLE");
    // Curve entries are counted from 1 again for each data set; the points of an earlier one are
    // overwritten.
    m.tank_curve_point_count = 0;
    for (int k = 1; k <= m.tank_count; ++k) {
        int32_t points = 0;
        io.read(UNIT_INPUT, m.layouts().tank,
                {t.pipe[k], t.max_elevation[k], t.min_elevation[k], t.diameter[k],
                 t.external_flow[k], points});
        read_volume_curve(m, io, k, points);
    }
    for (int k = 1; k <= m.tank_count; ++k) {
        io.write(UNIT_REPORT, "(3X,I5,7X,I5,7X,F12.2,8X,F12.2,2X,F12.2)",
                 {k, t.pipe[k], t.max_elevation[k], t.min_elevation[k], t.diameter[k]});
        if (t.curve_points[k] != 0) echo_volume_curve(m, io, k);
    }
    set_initial_tank_state(m, io);
}

void read_fixed_demands(Model& m, FileUnits& io) {
    check_count(io, "FIXED DEMANDS", m.field_max(), m.fixed_demand_count);
    std::span<int32_t> list = list_of(m, m.FixedDemandList, m.fixed_demand_count);
    io.read(UNIT_INPUT, m.layouts().number_list, {list});
    io.write(UNIT_REPORT, "(/' DEMANDS AT THE FOLLOWING JUNCTION NODES ARE FIXED FOR THE EPS:',10I4)",
             {std::span<const int32_t>(list)});
    // The list holds external numbers, and index 0 means that no junction has that number. The
    // loop goes on after a bad one, so each is reported.
    for (int32_t number : list) {
        if (junction_index_of(m, number) != 0) continue;
        io.write(UNIT_REPORT,
                 "(/' *** FIXED DEMAND JUNCTION',I5,' IS NOT A JUNCTION OF THE PIPE DATA ***')",
                 {static_cast<int>(number)});
        m.stop_flag = 1;
    }
}

// A switch must name a pipe to open and close and a junction whose grade
// decides it.
void check_switch(Model& m, FileUnits& io, int k) {
    // The two names are tested independently, so a switch with both wrong gets both messages.
    int pipe = m.SwitchTable.pipe[k], node = m.SwitchTable.junction[k];
    if (pipe_index_of(m, pipe) == 0) {
        io.write(UNIT_REPORT, "(/' *** PRESSURE SWITCH',I3,' NAMES PIPE',I5,' WHICH IS NOT IN THE PIPE DATA ***')",
                 {k, pipe});
        m.stop_flag = 1;
    }
    if (junction_index_of(m, node) == 0) {
        io.write(UNIT_REPORT, "(/' *** PRESSURE SWITCH',I3,' NAMES NODE',I5,' WHICH IS NOT A JUNCTION OF THE PIPE DATA ***')",
                 {k, node});
        m.stop_flag = 1;
    }
}

// Reading, echo and check are separate passes: the whole input group is read first, and error
// messages come after the complete echo.
void read_switch_records(Model& m, FileUnits& io) {
    check_count(io, "SWITCHES", m.field_max(), m.switch_count);
    auto& s = m.SwitchTable;
    for (Table<int32_t>* table : {&s.pipe, &s.junction, &s.type}) m.grow(*table, m.switch_count, "SWITCH TABLE");
    for (Table<float>* table : {&s.value1, &s.value2, &s.current_value})
        m.grow(*table, m.switch_count, "SWITCH TABLE");
    for (int k = 1; k <= m.switch_count; ++k) {
        io.read(UNIT_INPUT, m.layouts().switch_record,
                {s.pipe[k], s.junction[k], s.type[k], s.value1[k], s.value2[k]});
        // A switch given one grade uses it for both: 120 and a blank become 120 and 120. A second
        // value of 0 is taken the same way, so it cannot be given beside another first value.
        if (s.value2[k] == 0.0f) s.value2[k] = s.value1[k];
        s.current_value[k] = s.value1[k];
    }
    for (int k = 1; k <= m.switch_count; ++k)
        io.write(UNIT_REPORT,
                 "(/' - STATUS OF PIPE',I4,' IS CHANGED BY GRADES =',F7.1,'AND',F7.1,' AT NODE',I4)",
                 {s.pipe[k], s.current_value[k], s.value2[k], s.junction[k]});
    for (int k = 1; k <= m.switch_count; ++k) check_switch(m, io, k);
}

// The values of pressure-driven demands. The law needs a positive exponent
// and a required pressure above the minimum, or it divides by zero.
void read_pressure_demand_record(Model& m, FileUnits& io) {
    m.pressure_exponent = 0.0f;
    m.minimum_pressure_head = 0.0f;
    m.required_pressure_head = 0.0f;
    io.read(UNIT_INPUT, card_layout::PRESSURE_DEMAND,
            {m.pressure_exponent, m.minimum_pressure_head, m.required_pressure_head});
    // Zero stands for the square root law. With a minimum of 0 and a required head of 20, a
    // junction at a head of 5 then draws (5 / 20)^0.5, or half its demand.
    if (m.pressure_exponent == 0.0f) m.pressure_exponent = 0.5f;
    io.write(UNIT_REPORT,
             "(/' DEMANDS DRIVEN BY PRESSURE: NONE BELOW A PRESSURE HEAD OF',F10.3,', IN FULL FROM',F10.3,"
             "', EXPONENT',F7.3)",
             {m.minimum_pressure_head, m.required_pressure_head, m.pressure_exponent});
    // The comparisons alone would let an infinite exponent or an infinite required head through,
    // hence the tests for finite values.
    const bool usable = std::isfinite(m.pressure_exponent) && m.pressure_exponent > 0.0f &&
                        std::isfinite(m.minimum_pressure_head) && std::isfinite(m.required_pressure_head) &&
                        m.required_pressure_head > m.minimum_pressure_head;
    if (!usable) {
        io.write(UNIT_REPORT,
                 "(' *** PRESSURE DRIVEN DEMANDS NEED A POSITIVE EXPONENT AND A REQUIRED PRESSURE HEAD ABOVE THE MINIMUM ***')");
        m.stop_flag = 1;
    }
}

// The counts on the EPS record decide which groups follow it, in the order of the calls below:
// tanks with their curves, fixed demands, switches, rules. Changing the order of the calls would
// read one group's records with another's layout.
void read_eps_records(Model& m, FileUnits& io) {
    io.read(UNIT_INPUT, m.layouts().eps,
            {m.eps_duration, m.eps_period_input, m.tank_count, m.fixed_demand_count,
             m.switch_count, m.switch_timing, m.cut_off_goes_on, m.rule_count, m.rule_step_input});
    io.write(UNIT_REPORT,
             "(/' AN EPS WILL BE CARRIED OUT FOR',F8.3,' HOURS USING A PERIOD OF',F8.3,' HOURS'/)",
             {m.eps_duration, m.eps_period_input});
    if (m.switch_timing != 0)
        io.write(UNIT_REPORT,
                 "(' SWITCHES AT TANK JUNCTIONS ACT AT THE MOMENT THE TANK LEVEL REACHES THEIR GRADE'/)");
    // Zero has no default meaning here, unlike the demand factor: a period of no length would
    // never advance the analysis.
    if (m.eps_period_input == 0.0f) error_exit();
    m.eps_period = m.eps_period_input;
    if (m.tank_count != 0) read_tank_records(m, io);
    if (m.fixed_demand_count != 0) read_fixed_demands(m, io);
    if (m.switch_count != 0) read_switch_records(m, io);
    read_rule_records(m, io);
}

}  // namespace

// Works through the input in record order, so the calls cannot be rearranged: the option record,
// the pressure demand values, the output lists, the valve records, the EPS record with its groups,
// and the first simulation record.
void read_option_records(Model& m, FileUnits& io) {
    io.read(UNIT_INPUT, m.layouts().number_list,
            {m.output_selection, m.extreme_count, m.selected_pipe_count,
             m.selected_junction_count, m.equation_file_mode, m.skip_count, m.inp_head_loss,
             m.pressure_demand_code, m.valve_count});
    if (m.inp_head_loss != 0) use_inp_head_loss_laws(m);
    if (m.pressure_demand_code != 0) read_pressure_demand_record(m, io);
    if (m.equation_file_mode == 2) {
        io.write(UNIT_REPORT, "(/'YOU HAVE SELECTED OPTION *13* TO READ FILE (EQUS) '/)");
        read_equation_file(m, io);
    }
    m.eps_duration = 1000.0f;
    m.eps_period = 1.0f;
    m.eps_period_input = 1.0f;
    read_output_selection(m, io);
    read_valve_records(m, io);
    if (m.extreme_count != 0)
        io.write(UNIT_REPORT, "(I5,' VALUES ARE OUTPUT FOR MAXIMUM AND MINIMUM PRESSURES ')",
                 {m.extreme_count});
    // The model serves the whole run, so without this a data set that has no EPS record would keep
    // the tanks, switches and rules of the one before it.
    m.tank_count = 0;
    m.fixed_demand_count = 0;
    m.switch_count = 0;
    m.switch_timing = 0;
    m.cut_off_goes_on = 0;
    m.rule_count = 0;
    m.rule_step_input = 0.0f;
    m.RuleTable = RuleTableT{};
    if (m.eps_flag != 0) read_eps_records(m, io);
    read_simulation_record(m, io);
}

// Takes the fixed grade of the tank's pipe as the starting level. With limits of 120 and 100, a
// level of 120 closes the pipe with status 1, a level of 100 closes it with status 2, and 110
// leaves status 0 and the pipe open or closed as it was.
void set_initial_tank_state(Model& m, FileUnits& io) {
    auto& t = m.TankTable;
    for (int k = 1; k <= m.tank_count; ++k) {
        t.status[k] = 0;
        int p = pipe_index_of(m, t.pipe[k]);
        if (p == 0) error_exit();
        // The tank is the fixed grade node at the zero end of its pipe.
        if (m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0) {
            io.write(UNIT_REPORT,
                     "(/' *** TANK',I3,' IS ON PIPE',I5,' WHICH HAS NO FIXED GRADE END ***')",
                     {k, t.pipe[k]});
            m.stop_flag = 1;
            // The status stays 0 and the limits are not tested, because such a pipe has no fixed
            // grade end to give a level.
            continue;
        }
        float level = m.PipeTable.fixed_grade[p];
        if (level >= t.max_elevation[k]) {
            m.PipeTable.closed[p] = 1;
            t.status[k] = 1;
        }
        // Tested last, so status 2 stands where both limits are met, as with equal limits and a
        // level equal to them.
        if (t.min_elevation[k] >= level) {
            m.PipeTable.closed[p] = 1;
            t.status[k] = 2;
        }
    }
}

void read_simulation_record(Model& m, FileUnits& io) {
    io.read(UNIT_INPUT, m.layouts().simulation,
            {m.next_change_time, m.demand_change_count, m.line_change_count,
             m.pipe_change_count, m.new_title_flag, m.demand_factor, m.next_period,
             m.tank_flow_change_count});
    // The first field of the record serves as both time and code, so the two hold the same value
    // after each read.
    m.next_change_code = m.next_change_time;
    // A blank or zero factor means unchanged demands, not none.
    if (m.demand_factor == 0.0f) m.demand_factor = 1.0f;
}

}  // namespace hydran
