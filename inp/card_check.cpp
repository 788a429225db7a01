/*
 * Checks card text by running it through the program's own input and comparing the model that
 * results with the set the text was meant to say. The text is read once, input only, into a model;
 * a comparison then walks pipes, junctions, valves and extended-period data and adds a sentence
 * for each value that differs. All comparisons append to one shared list of differences, and an
 * empty list is what makes the check succeed. The model's numbers are in its internal units and
 * signs, so several of them are converted back before they are compared.
 */
#include "inp/card_check.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "network/exits.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "network/model.h"
#include "network/valve_laws.h"
#include "records/record.h"
#include "session/card_run.h"

namespace hydran::inp {
namespace {

// Seven significant digits suit values that were held in single precision: a float 0.1 widened to
// double prints as 0.1, not as 0.1000000015.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// The value as read against the value meant: the card writer keeps every
// value within a ten-thousandth of itself; the margin above that is the
// single-precision arithmetic of the input (a minor loss goes through its
// coefficient and back).
bool same(double read, double meant) {
    // The relative part scales with the value meant and the constant covers a meant value of zero:
    // 100 may read back up to about 0.02 off, 0 only up to 1e-7 off. A NaN on either side makes
    // the comparison false, so it counts as a difference.
    return std::fabs(read - meant) <= 2.0e-4 * std::fabs(meant) + 1.0e-7;
}

// An element of the set as the differences name it ("pipe 12:"), the
// name made only for a difference: a set of a million pipes is compared
// field by field.
struct ElementName {
    // Only the pointer is kept, so the text must outlive the element name; the callers here pass
    // string literals.
    const char* kind;
    int number;
    std::string field(const char* field) const {
        return std::string(kind) + " " + std::to_string(number) + ": " + field;
    }
};

// Collects differences as text in a list the caller owns. It only appends, so several compare
// functions can share one object, and the list must outlive it.
class Comparison {
public:
    explicit Comparison(std::vector<std::string>& out) : out_(out) {}
    void check(const std::string& what, double read, double meant) {
        if (!same(read, meant)) out_.push_back(what + " " + num(meant) + " reads back as " + num(read));
    }
    // Tests before it builds the name, so a matching field costs no string. The call it forwards
    // to repeats the same test and then writes the message.
    void check(const ElementName& element, const char* field, double read, double meant) {
        if (!same(read, meant)) check(element.field(field), read, meant);
    }
    // Numbers of elements name them: the same number or another element.
    void check_number(const std::string& what, int read, int meant) {
        // Exact on purpose: under the relative tolerance of same(), element 10001 would pass for
        // element 10000.
        if (read != meant)
            out_.push_back(what + " " + std::to_string(meant) + " reads back as " + std::to_string(read));
    }
    void check_number(const ElementName& element, const char* field, int read, int meant) {
        if (read != meant) check_number(element.field(field), read, meant);
    }

private:
    std::vector<std::string>& out_;
};

// The node number of internal junction index j; 0 for a fixed grade end.
int node_number(const Model& m, int j) { return j > 0 ? m.JunctionTable.number[j] : 0; }

// Pairs pipes by position: entry k of the set belongs to row k + 1 of the model, whose tables
// count from 1. The loop ends with the shorter side; compare() checks the counts themselves.
void compare_pipes(const Model& m, const CardSet& s, Comparison& c) {
    for (size_t k = 0; k < s.pipes.size() && int(k) < m.pipe_count; ++k) {
        const CardPipe& p = s.pipes[k];
        int i = int(k) + 1;
        const ElementName name{"pipe", p.number};
        c.check_number(name, "number", m.PipeTable.number[i], p.number);
        c.check(name, "length", m.PipeTable.length[i], p.length);
        double d = m.PipeTable.diameter[i];
        // The table holds the diameter divided by diameter_factor, so multiplying brings it back
        // to the unit of the set.
        c.check(name, "diameter", d * m.diameter_factor, p.diameter);
        c.check(name, "roughness", m.PipeTable.roughness[i], p.roughness);
        // Solves the stored coefficient for the loss factor, K = coefficient * d^4 / dw_constant.
        // Here d has to be the diameter as stored, not the converted one of the check above.
        c.check(name, "minor loss", m.PipeTable.minor_coef[i] * d * d * d * d / m.dw_constant, p.minor_k);
        bool prv = is_prv_line(m, p.number);
        // The input clears a PRV line's first node (its valve end).
        if (!prv) c.check_number(name, "first node", node_number(m, m.PipeTable.node1[i]), p.node1);
        // ... and a PSV line's second node (its fixed grade end; the valve
        // record's check reads its grade).
        if (!is_valve_kind(m, i, VALVE_PSV)) c.check_number(name, "second node", node_number(m, m.PipeTable.node2[i]), p.node2);
        // A fixed grade has meaning only where one end of the pipe is node 0, which is how the set
        // marks a fixed grade end.
        if (!prv && (p.node1 == 0 || p.node2 == 0)) c.check(name, "fixed grade", m.PipeTable.fixed_grade[i], p.fixed_grade);
        int pump = m.PipeTable.pump_index[i];
        // A positive field is the pump's power, while any nonzero field calls for a pump. With
        // pump index 0 the power is taken as 0, so a lost pump with a power of 50 gives two
        // differences: the power and the pump itself.
        if (p.pump_field > 0) c.check(name, "pump power", pump ? m.PumpTable.power[pump] : 0.0f, p.pump_field);
        if (p.pump_field != 0 && !pump) c.check(name, "pump", 0, 1);
    }
}

void compare_junctions(const Model& m, const CardSet& s, Comparison& c) {
    for (const CardJunction& jn : s.junctions) {
        // Junctions are found by number, not by position, so their order in the model does not
        // matter. Index 0 means the number was not found; its row would say nothing about this
        // junction, hence the skip after the difference is noted.
        int j = junction_index_of(m, jn.number);
        const ElementName name{"junction", jn.number};
        if (j == 0) {
            c.check(name, "number", 0, jn.number);
            continue;
        }
        c.check(name, "elevation", m.JunctionTable.elevation[j], jn.elevation);
        // The model keeps a demand as a negative flow in its internal unit. With a flow factor of
        // 10, a stored -2 stands for a demand of 20.
        c.check(name, "demand", -m.JunctionTable.base_demand[j] * m.flow_factor, jn.demand);
    }
    for (size_t k = 0; k < s.prvs.size() && int(k) < m.prv_count; ++k) {
        std::string name = "PRV of line " + std::to_string(s.prvs[k].line) + ":";
        c.check(name + " grade", m.PrvTable.grade[int(k) + 1], s.prvs[k].grade);
    }
}

// Each valve record: its line, its kind and its setting (an FCV's in the
// data set's flow unit), and a GPV's curve point by point.
void compare_valves(const Model& m, const CardSet& s, Comparison& c) {
    c.check("valve count", m.valve_count, double(s.valves.size()));
    for (size_t k = 0; k < s.valves.size() && int(k) < m.valve_count; ++k) {
        const CardValve& v = s.valves[k];
        const int n = int(k) + 1;
        std::string name = "valve of line " + std::to_string(v.pipe) + ":";
        const int line = m.ValveTable.pipe[n];
        // A valve whose line index is 0 is compared as line number 0, which shows up as a
        // difference without reading a pipe row.
        c.check_number(name + " line", line > 0 ? m.PipeTable.number[line] : 0, v.pipe);
        c.check_number(name + " kind", m.ValveTable.kind[n], v.kind);
        const float factor = v.kind == CARD_VALVE_FCV ? m.flow_factor : 1.0f;
        if (v.kind != CARD_VALVE_GPV) c.check(name + " setting", m.ValveTable.setting[n] * factor, v.setting);
        // Only a GPV goes on to its curve, and one without a line was already reported above.
        if (v.kind != CARD_VALVE_GPV || line == 0) continue;
        c.check(name + " curve points", m.ValveTable.curve_points[n], double(v.curve.size()));
        for (size_t j = 0; j < v.curve.size() && int(j) < m.ValveTable.curve_points[n]; ++j) {
            // The points of all curves share one table; curve_first is where this valve's begin.
            // With a first index of 5, point j = 2 is entry 7.
            const int e = m.ValveTable.curve_first[n] + int(j);
            c.check(name + " curve flow", m.ValveCurve.flow[e] * m.flow_factor, v.curve[j][0]);
            c.check(name + " curve head loss", m.ValveCurve.head[e], v.curve[j][1]);
        }
    }
}

void compare_eps(const Model& m, const CardSet& s, Comparison& c) {
    if (!s.eps) return;
    c.check("EPS duration", m.eps_duration, s.duration);
    c.check("EPS period", m.eps_period_input, s.period);
    c.check("switch timing", m.switch_timing, s.switch_timing ? 1.0 : 0.0);
    c.check("cut-off code", m.cut_off_goes_on, s.cut_off_goes_on ? 1.0 : 0.0);
    for (size_t k = 0; k < s.tanks.size() && int(k) < m.tank_count; ++k) {
        const CardTank& t = s.tanks[k];
        int n = int(k) + 1;
        std::string name = "tank of pipe " + std::to_string(t.pipe) + ":";
        c.check(name + " maximum elevation", m.TankTable.max_elevation[n], t.max_elevation);
        c.check(name + " minimum elevation", m.TankTable.min_elevation[n], t.min_elevation);
        c.check(name + " diameter", m.TankTable.diameter[n], t.diameter);
        c.check(name + " volume curve points", m.TankTable.curve_points[n], double(t.curve.size()));
        // The points are compared only when both curves are equally long; otherwise the index
        // below could run into entries that are not this tank's.
        if (m.TankTable.curve_points[n] != int(t.curve.size())) continue;
        for (size_t i = 0; i < t.curve.size(); ++i) {
            const int at = m.TankTable.curve_first[n] + int(i);
            c.check(name + " volume curve grade", m.TankCurve.grade[at], t.curve[i].first);
            c.check(name + " volume curve volume", m.TankCurve.volume[at], t.curve[i].second);
        }
    }
    for (size_t k = 0; k < s.switches.size() && int(k) < m.switch_count; ++k) {
        const CardSwitch& w = s.switches[k];
        int n = int(k) + 1;
        std::string name = "switch of pipe " + std::to_string(w.pipe) + ":";
        c.check(name + " first grade", m.SwitchTable.value1[n], w.value1);
        c.check(name + " second grade", m.SwitchTable.value2[n], w.value2);
    }
    // Unlike the tables above, the rule list counts from 0, so k serves both sides and only the
    // name shown adds 1.
    for (size_t k = 0; k < s.rules.size() && k < m.RuleTable.rules.size(); ++k) {
        const CardRule& r = s.rules[k];
        const Rule& read = m.RuleTable.rules[k];
        const std::string name = "rule " + std::to_string(k + 1) + ":";
        c.check(name + " priority", read.priority, r.priority);
        for (size_t i = 0; i < r.conditions.size() && i < read.conditions.size(); ++i)
            c.check(name + " value of condition " + std::to_string(i + 1), read.conditions[i].value,
                    r.conditions[i].value);
        for (size_t i = 0; i < r.then_actions.size() && i < read.then_actions.size(); ++i)
            c.check(name + " value of action " + std::to_string(i + 1), read.then_actions[i].value,
                    r.then_actions[i].value);
    }
}

// What the input took against what was meant, counts first.
void compare(const Model& m, const CardSet& s, std::vector<std::string>& out) {
    Comparison c(out);
    // The counts matter because the element loops stop at the shorter side: a pipe missing at the
    // end of the model would show up nowhere else.
    c.check("pipe count", m.pipe_count, double(s.pipes.size()));
    c.check("junction count", m.junction_count, double(s.junctions.size()));
    c.check("PRV count", m.prv_count, double(s.prvs.size()));
    c.check("specific gravity", m.specific_gravity, s.specific_gravity);
    c.check("accuracy", m.accuracy_limit, s.accuracy);
    c.check("viscosity", m.viscosity, s.viscosity);
    c.check("head-loss law code", m.inp_head_loss, s.inp_head_loss ? 1.0 : 0.0);
    c.check("pressure-driven demand code", m.pressure_demand_code, s.pressure_demands ? 1.0 : 0.0);
    if (s.pressure_demands) {
        c.check("pressure exponent", m.pressure_exponent, s.pressure_exponent);
        c.check("minimum pressure head", m.minimum_pressure_head, s.minimum_pressure_head);
        c.check("required pressure head", m.required_pressure_head, s.required_pressure_head);
    }
    compare_pipes(m, s, c);
    compare_junctions(m, s, c);
    compare_valves(m, s, c);
    compare_eps(m, s, c);
    if (s.eps) {
        c.check("tank count", m.tank_count, double(s.tanks.size()));
        c.check("switch count", m.switch_count, double(s.switches.size()));
        c.check("rule count", m.rule_count, double(s.rules.size()));
    }
    // The model holds one change at a time, so only the first can be compared after the input. Its
    // pipe count covers both kinds of entry: two grades and one full pipe must read back as 3.
    if (!s.changes.empty()) {
        c.check("first change time", m.next_change_time, s.changes[0].time);
        c.check("first demand factor", m.demand_factor, s.changes[0].demand_factor);
        c.check("first pipe change count", m.pipe_change_count,
                double(s.changes[0].grades.size() + s.changes[0].full_pipes.size()));
    }
}

// Reads the first data set of `text` as a run would (with the report of
// the reading when asked to keep it); no model when the input stops on it
// or finds a data error, with the reason.
ReadDataSet read_back(const std::string& text, std::string& error, RecordFields fields, bool keep_report) {
    CardRunOptions read;
    // The record mode has to be set before the first card is read, since it governs the reading.
    // The lambda captures fields by value.
    read.before_input = [fields](Model& m) { m.unbounded_records = fields == RecordFields::Unbounded; };
    read.input_only = true;
    read.keep_report = keep_report;
    CardRunEnd end = run_card_images(text, "cards", read);
    // The report line is taken here, before the report is moved out of the run's result below.
    if (!end.good()) error = "HYDRAN's input stops on them: " + end.last_report_line();
    return ReadDataSet{std::move(end.model), std::move(end.report), end.input_records};
}

}  // namespace

// Returns true only if the text reads back and no difference is found. On failure error holds the
// reason and kept is left untouched; a non-null kept also asks for the report of the reading.
bool check_card_images(const std::string& text, const CardSet& set, std::string& error, RecordFields fields,
                       ReadDataSet* kept) {
    std::string why;
    ReadDataSet read = read_back(text, why, fields, kept != nullptr);
    if (!read.model) {
        error = "the card images do not read back: " + why;
        return false;
    }
    std::vector<std::string> differences;
    compare(*read.model, set, differences);
    if (differences.empty()) {
        // Moved only after the comparison, which still needs the model.
        if (kept) *kept = std::move(read);
        return true;
    }
    error = "the card images would say something else than the INP file:";
    // Lists at most ten differences, the first after a space and the others after semicolons. With
    // 13 of them the text ends in "; and 3 more".
    for (size_t k = 0; k < differences.size() && k < 10; ++k) error += (k ? "; " : " ") + differences[k];
    if (differences.size() > 10) error += "; and " + std::to_string(differences.size() - 10) + " more";
    return false;
}

}  // namespace hydran::inp
