/*
 * Edits single elements of a loaded model in place and brings the values derived from them up to
 * date. Numbers are narrowed to float and checked by record_value or positive_value before the
 * element is written, so a refused value throws and leaves the element as it was. Pipe, junction,
 * PRV and tank indices are used without a range check, so callers must pass valid ones; 0 stands
 * for no node, pump slot or valve record. The two functions that can open or close a line return
 * whether its closed flag changed, since the topology depends on it.
 */
#include "lib/changes.h"

#include <cmath>
#include <string>

#include "network/demand_lines.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "network/pipe_formulas.h"
#include "network/tanks.h"
#include "network/valve_laws.h"

namespace hydran::lib {

namespace {

// A value as the records hold it: a float that is a number.
float record_value(double value, const char* what) {
    // Both forms are tested because a finite double can overflow the float: 1e39 passes the first
    // test and fails the second.
    const float v = static_cast<float>(value);
    if (!std::isfinite(value) || !std::isfinite(v)) throw Error(std::string("the ") + what + " must be a finite number");
    return v;
}

// The sign is tested after narrowing, so a tiny positive double such as 1e-60, which becomes 0 as
// a float, is refused too.
float positive_value(double value, const char* what) {
    const float v = record_value(value, what);
    if (!(v > 0.0f)) throw Error(std::string("the ") + what + " must be greater than zero");
    return v;
}

// A curve pump's line acts as a check valve (its type code 1).
bool is_curve_pump(const Model& m, int p) {
    const int slot = m.PipeTable.pump_index[p];
    return slot != 0 && m.PumpTable.exponent[slot] != 0.0f;
}

// The stored coefficient depends on both K and the diameter, so this must run after either one
// changes.
void set_minor_coefficient(Model& m, int p) {
    m.PipeTable.minor_coef[p] = minor_loss_coefficient(m.dw_constant, m.PipeTable.minor_k[p], m.PipeTable.diameter[p]);
}

}  // namespace

void change_junction_demand(Model& m, int j, double demand) {
    const float d = record_value(demand, "demand");
    // Stored like the demand of a junction record: a withdrawal negative.
    m.JunctionTable.demand[j] = -(d / m.flow_factor);
    // The base demand is kept equal to the new demand; otherwise the two would disagree about what
    // the junction draws.
    m.JunctionTable.base_demand[j] = m.JunctionTable.demand[j];
}

void change_junction_elevation(Model& m, int j, double elevation) {
    m.JunctionTable.elevation[j] = record_value(elevation, "elevation");
    // A pressure-driven demand draws down to the minimum pressure above the
    // junction's new elevation.
    if (m.demand_line_count > 0)
        m.PipeTable.fixed_grade[demand_line_of(m, j)] = m.JunctionTable.elevation[j] + m.minimum_pressure_head;
}

// Opening a line that is already open changes nothing, so its type code survives. Closing
// overwrites the type code with 2, which is why reopening has to work it out again from the pump
// data.
bool change_pipe_status(Model& m, int p, PipeStatus status) {
    auto& t = m.PipeTable;
    const int32_t old = t.closed[p];
    if (status == PipeStatus::Closed) {
        t.closed[p] = 1;
        t.type_code[p] = 2;
    } else if (t.closed[p] != 0) {
        // As a pipe record of type 0: a curve pump's line is a check valve.
        t.closed[p] = 0;
        t.type_code[p] = is_curve_pump(m, p) ? 1 : 0;
    }
    return t.closed[p] != old;
}

void change_pipe_diameter(Model& m, int p, double diameter) {
    auto& t = m.PipeTable;
    // The new diameter must be stored first: the starting flow and the minor loss coefficient
    // below are computed from the stored value, already divided by diameter_factor.
    t.diameter[p] = positive_value(diameter, "diameter") / m.diameter_factor;
    t.flow[p] = first_flow_estimate(t.diameter[p]);
    set_pipe_resistance(m, p);
    set_minor_coefficient(m, p);
}

void change_pipe_length(Model& m, int p, double length) {
    m.PipeTable.length[p] = positive_value(length, "length");
    set_pipe_resistance(m, p);
}

void change_pipe_roughness(Model& m, int p, double roughness) {
    m.PipeTable.roughness[p] = positive_value(roughness, "roughness");
    set_pipe_resistance(m, p);
}

void change_pipe_minor_loss(Model& m, int p, double k) {
    const float v = record_value(k, "minor loss coefficient");
    // Zero is allowed here, unlike for diameter, length and roughness.
    if (v < 0.0f) throw Error("the minor loss coefficient must not be negative");
    m.PipeTable.minor_k[p] = v;
    set_minor_coefficient(m, p);
}

void change_fixed_grade(Model& m, int p, double grade) {
    // A node of 0 marks an end at a fixed grade, so a pipe with two real nodes has no grade to
    // set.
    if (m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0)
        throw Error("pipe " + std::to_string(m.PipeTable.number[p]) + " has no fixed grade end");
    m.PipeTable.fixed_grade[p] = record_value(grade, "fixed grade");
}

void change_pump(Model& m, FileUnits& io, int p, const PumpData& data) {
    auto& t = m.PipeTable;
    const int slot = t.pump_index[p];
    if (slot == 0) throw Error("pipe " + std::to_string(t.number[p]) + " has no pump");
    PumpPoints points;
    float field = 0.0f;
    // Any nonzero power selects a power pump, so a negative one is refused here and does not fall
    // through to the curve points.
    if (data.power != 0.0) {
        field = positive_value(data.power, "pump power");
    } else {
        field = -1.0f;  // a pump data record follows
        points = {record_value(data.head[0], "pump head"), record_value(data.flow[0], "pump flow"),
                  record_value(data.head[1], "pump head"), record_value(data.flow[1], "pump flow"),
                  record_value(data.head[2], "pump head"), record_value(data.flow[2], "pump flow"), {}};
    }
    // Data that do not suit leave the pump as it was.
    const PumpTableT saved = m.PumpTable;
    const int32_t saved_stop = m.stop_flag;
    // enter_pump_into_slot reports unsuitable data through stop_flag. Clearing it first keeps an
    // earlier stop from being taken for a failure of this pump; the saved value is put back on
    // both outcomes.
    m.stop_flag = 0;
    // A closed line is passed in as type 2 and any other as 0; the type code that comes back is
    // stored only once the data are accepted.
    const int32_t type = t.type_code[p] == 2 ? 2 : 0;
    const int32_t new_type = enter_pump_into_slot(m, io, slot, field, points, t.number[p], type, false);
    if (m.stop_flag != 0) {
        m.PumpTable = saved;
        m.stop_flag = saved_stop;
        throw Error("PUMP DATA FOR LINE " + std::to_string(t.number[p]) + " IS NOT SUITABLE FOR NORMAL RUNS");
    }
    m.stop_flag = saved_stop;
    t.type_code[p] = new_type;
}

PumpData pump_data(const Model& m, int p) {
    PumpData d;
    const int slot = m.PipeTable.pump_index[p];
    if (slot == 0) throw Error("pipe " + std::to_string(m.PipeTable.number[p]) + " has no pump");
    const PumpTableT& t = m.PumpTable;
    // The record counts as a curve if any of these three values is nonzero. Power then stays 0 in
    // the result, which is how change_pump recognises curve data.
    const bool points = t.head1[slot] != 0.0f || t.flow2[slot] != 0.0f || t.flow3[slot] != 0.0f;
    if (!points) {
        d.power = t.power[slot];
        return d;
    }
    d.head[0] = t.head1[slot];
    d.head[1] = t.head2[slot];
    d.head[2] = t.head3[slot];
    d.flow[0] = t.flow1[slot];
    d.flow[1] = t.flow2[slot];
    d.flow[2] = t.flow3[slot];
    return d;
}

void change_prv_setting(Model& m, int k, double grade) {
    m.PrvTable.grade[k] = record_value(grade, "PRV setting");
    // Storing the setting alone is not enough; the grades taken from the PRV table have to be
    // applied to the model again.
    apply_prv_grades(m);
}

bool change_tank_level(Model& m, int k, double level) {
    const int p = tank_pipe(m, k);
    if (p == 0) throw Error("tank " + std::to_string(k) + " has no fixed grade end");
    auto& t = m.TankTable;
    const float v = record_value(level, "tank level");
    const int32_t old = m.PipeTable.closed[p];
    m.PipeTable.fixed_grade[p] = v;
    // As the tank records leave it: a full or empty tank starts closed.
    m.PipeTable.closed[p] = m.PipeTable.type_code[p] >= 2 ? 1 : 0;
    // Status is 0 between the limits, 1 at or above the maximum and 2 at or below the minimum.
    // With limits 100 and 120, a level of 120 closes the line with status 1, 100 closes it with
    // status 2, and 110 leaves it open unless its type code is 2 or more. The minimum is tested
    // last, so it wins if both hold.
    t.status[k] = 0;
    if (v >= t.max_elevation[k]) {
        m.PipeTable.closed[p] = 1;
        t.status[k] = 1;
    }
    if (t.min_elevation[k] >= v) {
        m.PipeTable.closed[p] = 1;
        t.status[k] = 2;
    }
    return m.PipeTable.closed[p] != old;
}

namespace {

// The valve record of pipe p whose setting is a number: an FCV's, a PSV's
// or a PBV's.
int set_valve_of(const Model& m, int p) {
    const int k = setting_valve_of(m, p);
    if (k == 0) throw Error("pipe " + std::to_string(m.PipeTable.number[p]) + " holds no FCV, PSV or PBV");
    return k;
}

}  // namespace

double valve_setting_of(const Model& m, int p) { return double(valve_setting(m, set_valve_of(m, p))); }

void change_valve_setting(Model& m, int p, double value) {
    const int k = set_valve_of(m, p);
    const float v = record_value(value, "valve setting");
    // A PSV's setting is a grade, which may lie below zero; a flow or a head loss may not.
    if (m.ValveTable.kind[k] != VALVE_PSV && v < 0.0f) throw Error("the valve setting must not be negative");
    set_valve_setting(m, k, v);
}

}  // namespace hydran::lib
