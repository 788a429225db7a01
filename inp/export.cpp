// Card images -> INP. The data file is read with the program's own input
// (the model then holds exactly what a run would analyse); change sets are
// applied by the program's own change-record code and compared with the
// state before them, which gives the demand patterns and the timed controls.
#include "inp/export.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "eps/eps.h"
#include "inp/export_reader.h"
#include "network/valve_laws.h"
#include "network/input.h"
#include "network/model.h"
#include "records/file_units.h"

namespace hydran::inp {
namespace {

constexpr double PSI_PER_FT = 0.4333;

// A value of the card set, which holds single precision: the shortest of
// 6 to 9 significant digits that reads back as the same value.
std::string num(double v) {
    char buf[64];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v == 0 ? 0.0 : v);
        if (float(std::strtod(buf, nullptr)) == float(v)) break;
    }
    return buf;
}

// The multiplier that takes a base demand as written to `demand`: the
// shortest of 6 to 12 significant digits whose product with the written
// base is the demand in single precision.
std::string multiplier_text(double base, double demand) {
    if (base == 0) return num(demand);
    const double written_base = std::strtod(num(base).c_str(), nullptr);
    char buf[64];
    for (int digits = 6; digits <= 12; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, demand / base);
        if (float(written_base * std::strtod(buf, nullptr)) == float(demand)) break;
    }
    return buf;
}

// A tank's level above its elevation, written so that the two read back
// give its grade in single precision.
std::string level_text(double bottom, double grade) {
    const double written_bottom = std::strtod(num(bottom).c_str(), nullptr);
    char buf[64];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, grade - bottom == 0 ? 0.0 : grade - bottom);
        if (float(written_bottom + std::strtod(buf, nullptr)) == float(grade)) break;
    }
    return buf;
}

// The external number of the junction at internal index j.
int junction_number(const Model& m, int j) { return j > 0 ? m.JunctionTable.number[j] : 0; }

// The first node of pipe i as the data file gave it: a PRV line's first
// node is cleared by the input, but the line stays in that junction's list.
int first_node_number(const Model& m, int i) {
    if (m.PipeTable.node1[i] != 0) return junction_number(m, m.PipeTable.node1[i]);
    for (int j = 1; j <= m.junction_count; ++j)
        for (int k = m.JunctionTable.first_link[j]; k < m.JunctionTable.first_link[j + 1]; ++k)
            if (m.IncidenceList[k] == i) return m.JunctionTable.number[j];
    return 0;
}

bool is_prv_line(const Model& m, int i) {
    for (int k = 1; k <= m.prv_count; ++k)
        if (m.PrvTable.line[k] == m.PipeTable.number[i]) return true;
    return false;
}

int tank_of_pipe(const Model& m, int i) {
    for (int k = 1; k <= m.tank_count; ++k)
        if (m.TankTable.pipe[k] == m.PipeTable.number[i]) return k;
    return 0;
}

struct Timeline {
    std::vector<double> times;                        // change set times
    std::vector<std::vector<float>> demands;          // after each change set, per junction
    std::vector<float> factors;                       // the demand factor of each change set
    std::vector<std::vector<std::pair<int, bool>>> toggles;  // pipe index, closed after
};

class Exporter {
public:
    Exporter(const Model& m, const Timeline& t, ExportedSet& out, const std::vector<MapRow>* names)
        : m_(m), t_(t), out_(out) {
        if (names)
            for (const MapRow& r : *names) names_[{r.kind, r.number}] = &r;
    }
    void run();

private:
    double demand_of(int j) const { return card_demand(m_.JunctionTable.base_demand[j]); }
    // The demand of a record as the data file gave it, from the stored flow
    // (the input divides by the flow factor): the shortest decimal that
    // the input turns into the stored value, so that no rounding of the
    // way back creeps into the INP.
    double card_demand(float stored) const {
        if (stored == 0) return 0.0;
        const double product = -double(stored) * double(m_.flow_factor);
        char buf[64];
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, product);
            const float read = float(std::strtod(buf, nullptr));
            if (-(read / m_.flow_factor) == stored) return std::strtod(buf, nullptr);
        }
        return double(float(-stored * m_.flow_factor));
    }
    std::string node_id(int i, int end) const;
    // The INP id of an element of `kind` and card `number` from the map
    // file, else `otherwise`.
    std::string name_of(const char* kind, int number, const std::string& otherwise) const {
        auto it = names_.find({kind, number});
        return it != names_.end() && !it->second->id.empty() ? it->second->id : otherwise;
    }
    std::string junction_name(int number) const { return name_of("junction", number, std::to_string(number)); }
    // The INP id of the link of pipe i that a control names: its pump, its
    // valve or the pipe itself.
    std::string link_name(int i) const;
    void add_coordinates(const char* kind, int number, const std::string& id);
    void write_coordinates();
    void find_tanks_on_their_junctions();
    double minor_k(int i) const {
        double d = m_.PipeTable.diameter[i];
        return m_.PipeTable.minor_coef[i] * d * d * d * d / m_.dw_constant;
    }
    double diameter_in(int i) const { return double(m_.PipeTable.diameter[i]) * m_.diameter_factor; }
    double pressure_of_head(double head) const {
        return m_.unit_code == 3 ? head : head * PSI_PER_FT * m_.specific_gravity;
    }
    void write_title();
    void write_nodes();
    void write_links();
    void write_controls();
    void write_rules();
    std::string tank_id(int k, double& bottom) const;
    double tank_bottom(int i, int k) const;
    std::string rule_condition(const RuleCondition& c) const;
    std::string rule_action(const RuleAction& a) const;
    std::string setting_text(int i, float value) const;
    double prv_elevation(int i) const;
    void write_valve(int i, int k, const std::string& id, const std::string& from, std::string& to);
    void write_patterns();
    void write_options();

    const Model& m_;
    const Timeline& t_;
    ExportedSet& out_;
    std::ostringstream junctions_, extra_junctions_, status_, reservoirs_, tanks_, pipes_, pumps_, valves_, curves_,
        controls_, patterns_, rules_;
    std::map<int, std::string> pattern_of_;  // junction index -> pattern id
    double pattern_step_ = 1;  // hours
    std::set<int> unit_base_;  // junctions of demand 0 given a base of 1
    std::map<std::pair<std::string, int>, const MapRow*> names_;
    std::ostringstream coordinates_;
    // A tank joined by a pipe of no length to a junction of its own (as an
    // INP tank whose level a control watches is imported): the INP tank
    // stands at that junction, without the pipe. Junction index -> pipe.
    std::map<int, int> tank_at_junction_;
    std::set<int> tank_pipes_left_out_;
};


// Such a junction has no demand at any time, and its pipe is no line that
// a change set or a switch opens or closes.
void Exporter::find_tanks_on_their_junctions() {
    std::set<int> switched;
    for (int k = 1; k <= m_.switch_count; ++k) switched.insert(m_.SwitchTable.pipe[k]);
    for (const auto& set : t_.toggles)
        for (const auto& toggle : set) switched.insert(m_.PipeTable.number[toggle.first]);
    for (int i = 1; i <= m_.pipe_count; ++i) {
        const int j = m_.PipeTable.node1[i] != 0 ? m_.PipeTable.node1[i] : m_.PipeTable.node2[i];
        if (!tank_of_pipe(m_, i) || m_.PipeTable.length[i] != 0 || j == 0) continue;
        if (m_.PipeTable.node1[i] != 0 && m_.PipeTable.node2[i] != 0) continue;
        if (switched.count(m_.PipeTable.number[i]) || m_.PipeTable.pump_index[i] != 0 || is_prv_line(m_, i)) continue;
        if (m_.JunctionTable.base_demand[j] != 0 || tank_at_junction_.count(j)) continue;
        bool demand_changes = false;
        for (const auto& demands : t_.demands) demand_changes = demand_changes || demands[size_t(j)] != 0;
        if (demand_changes) continue;
        tank_at_junction_[j] = i;
        tank_pipes_left_out_.insert(i);
    }
}

std::string Exporter::node_id(int i, int end) const {
    int j = end == 1 ? m_.PipeTable.node1[i] : m_.PipeTable.node2[i];
    if (j != 0) {
        // A tank that stands at its junction is named as the tank.
        if (tank_at_junction_.count(j)) {
            const int pipe = m_.PipeTable.number[tank_at_junction_.at(j)];
            const int number = junction_number(m_, j);
            return name_of("tank", number, name_of("tank", pipe, std::to_string(number)));
        }
        return junction_name(junction_number(m_, j));
    }
    // Appended, not put in front: GCC 12 warns falsely on the latter in a
    // Release build.
    // A tank is named by its record (T1, T2 ... with as many digits as the
    // last), so that its name sorts in the order of the records, which is
    // the order an INP read back gives the tanks.
    if (int k = tank_of_pipe(m_, i)) {
        std::string digits = std::to_string(k);
        digits.insert(0, std::to_string(m_.tank_count).size() - digits.size(), '0');
        return name_of("tank", m_.PipeTable.number[i], std::string("T").append(digits));
    }
    return name_of("reservoir", m_.PipeTable.number[i], std::string("R").append(std::to_string(m_.PipeTable.number[i])));
}

std::string Exporter::link_name(int i) const {
    const int number = m_.PipeTable.number[i];
    if (m_.PipeTable.pump_index[i] != 0) return name_of("pump", number, std::to_string(number));
    if (is_prv_line(m_, i) || valve_of(m_, i) != 0) return name_of("valve", number, std::to_string(number));
    return name_of("pipe", number, std::to_string(number));
}

void Exporter::add_coordinates(const char* kind, int number, const std::string& id) {
    auto it = names_.find({kind, number});
    if (it == names_.end() || !it->second->place) return;
    coordinates_ << ' ' << id << '\t' << num(it->second->place->first) << '\t' << num(it->second->place->second)
                 << '\n';
}

void Exporter::write_title() {
    std::ostringstream t;
    // Before the first section, where it is no part of the title, so that
    // the title reads back as the card set's.
    if (m_.inp_head_loss != 0) t << ";Converted from HYDRAN card images by hydran-convert.\n";
    t << "[TITLE]\n";
    for (int line = 0; line < 3; ++line) {
        std::string s(m_.title_text + 80 * line, 80);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // The line an import adds, naming its INP file, is about that
        // conversion, not the network: an import of this INP adds its own.
        if (line == 2 && s.rfind("Converted from ", 0) == 0 && s.find(" by hydran-convert: ") != std::string::npos)
            continue;
        if (!s.empty()) t << s << '\n';
    }
    if (m_.inp_head_loss != 0)
        t << "\n";
    else
        t << "Converted from HYDRAN card images by hydran-convert. HYDRAN's Hazen-Williams\n"
             "constants (4.73, 1.85, 4.87) differ from this solver's, so head losses differ\n"
             "by up to a few percent.\n\n";
    out_.inp = t.str();
}

void Exporter::write_nodes() {
    junctions_ << "[JUNCTIONS]\n;ID\tElev\tDemand\tPattern\n";
    for (int j = 1; j <= m_.junction_count; ++j) {
        if (tank_at_junction_.count(j)) continue;
        const std::string id = junction_name(m_.JunctionTable.number[j]);
        add_coordinates("junction", m_.JunctionTable.number[j], id);
        junctions_ << ' ' << id << '\t' << num(m_.JunctionTable.elevation[j])
                   << '\t' << (unit_base_.count(j) ? "1" : num(demand_of(j)));
        if (pattern_of_.count(j)) junctions_ << '\t' << pattern_of_[j];
        junctions_ << '\n';
        out_.map.push_back({"junction", m_.JunctionTable.number[j], id, "", ""});
        ++out_.junctions;
    }
    reservoirs_ << "[RESERVOIRS]\n;ID\tHead\n";
    for (int i = 1; i <= m_.pipe_count; ++i) {
        if (is_prv_line(m_, i) || is_valve_kind(m_, i, VALVE_PSV) ||
            (m_.PipeTable.node1[i] != 0 && m_.PipeTable.node2[i] != 0))
            continue;
        ++out_.fixed_grade_nodes;
        if (tank_of_pipe(m_, i)) continue;
        std::string id = node_id(i, m_.PipeTable.node1[i] == 0 ? 1 : 2);
        reservoirs_ << ' ' << id << '\t' << num(m_.PipeTable.fixed_grade[i]) << '\n';
        add_coordinates("reservoir", m_.PipeTable.number[i], id);
        out_.map.push_back({"reservoir", m_.PipeTable.number[i], id, "", ""});
    }
    // The tanks in the order of their records, which an INP read back
    // gives them again.
    tanks_ << "[TANKS]\n;ID\tElevation\tInitLevel\tMinLevel\tMaxLevel\tDiameter\tMinVol\n";
    for (int k = 1; k <= m_.tank_count; ++k) {
        int i = 1;
        while (i <= m_.pipe_count && m_.PipeTable.number[i] != m_.TankTable.pipe[k]) ++i;
        if (i > m_.pipe_count) continue;
        const int fixed_end = m_.PipeTable.node1[i] == 0 ? 1 : 2;
        // A tank at its junction takes the junction's number as its id (the
        // number is free, and the INP read back numbers that junction so)
        // and keeps its elevation, as the INP tank it came from had them.
        const bool at_junction = tank_pipes_left_out_.count(i) > 0;
        const std::string id = node_id(i, at_junction ? 3 - fixed_end : fixed_end);
        const int j = fixed_end == 1 ? m_.PipeTable.node2[i] : m_.PipeTable.node1[i];
        const double bottom = tank_bottom(i, k);
        const bool curve = has_volume_curve(m_, k);
        const bool min_above_bottom = at_junction || bottom != double(m_.TankTable.min_elevation[k]);
        tanks_ << ' ' << id << '\t' << num(bottom) << '\t' << level_text(bottom, m_.PipeTable.fixed_grade[i]) << '\t'
               << (min_above_bottom ? level_text(bottom, m_.TankTable.min_elevation[k]) : "0") << '\t'
               << level_text(bottom, m_.TankTable.max_elevation[k]) << '\t'
               << num(m_.TankTable.diameter[k]) << "\t0";
        // A volume curve goes back as depths above the tank's bottom.
        if (curve) {
            const std::string curve = id + ".v";
            tanks_ << '\t' << curve;
            const int first = m_.TankTable.curve_first[k];
            for (int n = first; n < first + m_.TankTable.curve_points[k]; ++n)
                curves_ << ' ' << curve << '\t' << num(m_.TankCurve.grade[n] - bottom) << '\t'
                        << num(m_.TankCurve.volume[n]) << '\n';
        }
        tanks_ << '\n';
        out_.map.push_back({"tank", m_.PipeTable.number[i], id, "", ""});
        add_coordinates("tank", m_.PipeTable.number[i], id);
        if (at_junction) add_coordinates("tank", junction_number(m_, j), id);
        ++out_.tanks;
        if (m_.TankTable.external_flow[k] != 0) out_.notes.push_back("tank " + id + ": external inflow left out");
    }
}

// A pipe with a pump becomes the pump and the pipe in series, joined at a
// junction of no demand ("N.p"); a PRV line becomes the valve and the pipe
// in series, joined at "N.v", whose elevation is the PRV's junction's.
void Exporter::write_links() {
    pipes_ << "[PIPES]\n;ID\tNode1\tNode2\tLength\tDiameter\tRoughness\tMinorLoss\tStatus\n";
    pumps_ << "[PUMPS]\n;ID\tNode1\tNode2\tParameters\n";
    valves_ << "[VALVES]\n;ID\tNode1\tNode2\tDiameter\tType\tSetting\tMinorLoss\n";
    curves_ << "[CURVES]\n;ID\tX-Value\tY-Value\n";
    for (int i = 1; i <= m_.pipe_count; ++i) {
        if (tank_pipes_left_out_.count(i)) continue;
        int number = m_.PipeTable.number[i];
        std::string from = node_id(i, 1), to = node_id(i, 2);
        bool closed = m_.PipeTable.type_code[i] >= 2;
        int pump = m_.PipeTable.pump_index[i];
        bool prv = is_prv_line(m_, i);
        const int valve = valve_of(m_, i);
        std::string status = closed ? "Closed" : (m_.PipeTable.type_code[i] == 1 && !pump) ? "CV" : "Open";
        std::string pipe_id = pump ? name_of("pump", number, std::to_string(number))
                              : prv || valve ? name_of("valve", number, std::to_string(number))
                                             : name_of("pipe", number, std::to_string(number));
        if (pump) {
            std::string mid = pipe_id + ".p";
            float elevation = m_.PipeTable.node1[i] ? m_.JunctionTable.elevation[m_.PipeTable.node1[i]]
                                                    : m_.JunctionTable.elevation[m_.PipeTable.node2[i]];
            extra_junctions_ << ' ' << mid << '\t' << num(elevation) << "\t0\n";
            pumps_ << ' ' << pipe_id << '\t' << from << '\t' << mid << '\t';
            if (m_.PumpTable.exponent[pump] == 0) {
                // The other solver's constant-power pump takes no specific
                // gravity: the same head at the same flow needs the power
                // divided by it.
                double power = m_.PumpTable.power[pump];
                if (m_.specific_gravity != 1.0f) {
                    power /= m_.specific_gravity;
                    out_.notes.push_back("pump " + pipe_id + ": power " + num(m_.PumpTable.power[pump]) + " written as " +
                                         num(power) + " (divided by the specific gravity " +
                                         num(m_.specific_gravity) + ") for the same head at the same flow");
                }
                pumps_ << "POWER " << num(power) << '\n';
            } else if (m_.PumpTable.curve_points[pump] > 0) {
                // A curve followed from point to point: every point.
                const PumpTableT& p = m_.PumpTable;
                pumps_ << "HEAD " << pipe_id << '\n';
                for (int j = p.curve_first[pump]; j < p.curve_first[pump] + p.curve_points[pump]; ++j)
                    curves_ << ' ' << pipe_id << '\t' << num(m_.PumpCurve.flow[j] * m_.flow_factor) << '\t'
                            << num(m_.PumpCurve.head[j]) << '\n';
            } else if (m_.PumpTable.flow3[pump] > 0) {
                // The three points of the pump data record as they were
                // read, so that the curve reads back as the same record.
                const PumpTableT& p = m_.PumpTable;
                pumps_ << "HEAD " << pipe_id << '\n';
                curves_ << ' ' << pipe_id << '\t' << num(p.flow1[pump]) << '\t' << num(p.head1[pump]) << '\n'
                        << ' ' << pipe_id << '\t' << num(p.flow2[pump]) << '\t' << num(p.head2[pump]) << '\n'
                        << ' ' << pipe_id << '\t' << num(p.flow3[pump]) << '\t' << num(p.head3[pump]) << '\n';
                if (p.power[pump] != 0)
                    out_.notes.push_back("pump " + pipe_id + ": the lower end of its valid flow range is not carried over");
            } else {
                // Three points of H = H1 - C q^n: any three on it give the
                // same curve to a solver that fits that form.
                double h1 = m_.PumpTable.shutoff_head[pump], c = m_.PumpTable.coef[pump],
                       n = m_.PumpTable.exponent[pump], q3 = m_.PumpTable.max_flow[pump];
                double q2 = q3 / 2;
                pumps_ << "HEAD " << pipe_id << '\n';
                curves_ << ' ' << pipe_id << "\t0\t" << num(h1) << '\n'
                        << ' ' << pipe_id << '\t' << num(q2 * m_.flow_factor) << '\t'
                        << num(h1 - c * std::pow(q2, n)) << '\n'
                        << ' ' << pipe_id << '\t' << num(q3 * m_.flow_factor) << '\t'
                        << num(h1 - c * std::pow(q3, n)) << '\n';
                if (m_.PumpTable.power[pump] != 0)
                    out_.notes.push_back("pump " + pipe_id + ": the lower end of its valid flow range is not carried over");
            }
            if (closed) status_ << ' ' << pipe_id << "\tClosed\n";
            out_.map.push_back({"pump", number, pipe_id, "", ""});
            ++out_.pumps;
            from = mid;
            pipe_id = name_of("pipe", number, pipe_id + ".pipe");
            status = "Open";
        } else if (prv) {
            std::string mid = pipe_id + ".v";
            const float elevation = float(prv_elevation(i));
            extra_junctions_ << ' ' << mid << '\t' << num(elevation) << "\t0\n";
            std::string upstream = std::to_string(first_node_number(m_, i));
            valves_ << ' ' << pipe_id << '\t' << upstream << '\t' << mid << '\t' << num(diameter_in(i))
                    << "\tPRV\t" << num(pressure_of_head(m_.PipeTable.fixed_grade[i] - elevation)) << "\t0\n";
            out_.map.push_back({"valve", number, pipe_id, "", ""});
            ++out_.valves;
            from = mid;
            pipe_id = name_of("pipe", number, pipe_id + ".pipe");
            // The valve passes no reverse flow: its pipe needs no check
            // valve of its own, and an open pipe reads back as the PRV's.
            if (status == "CV") status = "Open";
        } else if (valve) {
            write_valve(i, valve, pipe_id, from, to);
            from = pipe_id + ".v";
            pipe_id = name_of("pipe", number, pipe_id + ".pipe");
            // A PSV passes no reverse flow: its line's check valve is the
            // valve's own.
            if (status == "CV" && is_valve_kind(m_, i, VALVE_PSV)) status = "Open";
        } else {
            out_.map.push_back({"pipe", number, pipe_id, "", ""});
        }
        pipes_ << ' ' << pipe_id << '\t' << from << '\t' << to << '\t' << num(m_.PipeTable.length[i]) << '\t'
               << num(diameter_in(i)) << '\t' << num(m_.PipeTable.roughness[i]) << '\t' << num(minor_k(i))
               << '\t' << status << '\n';
        ++out_.pipes;
    }
}

// The valve of a valve record and the line's pipe in series, joined at
// "N.v" (at the first node's elevation): the valve from the line's first
// node, the pipe on to its second (for a PSV, the junction its line feeds).
void Exporter::write_valve(int i, int k, const std::string& id, const std::string& from, std::string& to) {
    const ValveTableT& v = m_.ValveTable;
    const int first = m_.PipeTable.node1[i];
    const float elevation = first > 0 ? m_.JunctionTable.elevation[first] : 0.0f;
    const std::string mid = id + ".v";
    extra_junctions_ << ' ' << mid << '\t' << num(elevation) << "\t0\n";
    valves_ << ' ' << id << '\t' << from << '\t' << mid << '\t' << num(diameter_in(i)) << '\t';
    switch (v.kind[k]) {
    case VALVE_FCV:
        valves_ << "FCV\t" << num(v.setting[k] * m_.flow_factor);
        break;
    case VALVE_PSV:
        valves_ << "PSV\t" << num(pressure_of_head(v.setting[k] - elevation));
        to = junction_name(junction_number(m_, v.fed_junction[k]));
        break;
    case VALVE_PBV:
        valves_ << "PBV\t" << num(pressure_of_head(v.setting[k]));
        break;
    default:
        valves_ << "GPV\t" << id;
        for (int j = v.curve_first[k]; j < v.curve_first[k] + v.curve_points[k]; ++j)
            curves_ << ' ' << id << '\t' << num(m_.ValveCurve.flow[j] * m_.flow_factor) << '\t'
                    << num(m_.ValveCurve.head[j]) << '\n';
    }
    valves_ << "\t0\n";
    out_.map.push_back({"valve", m_.PipeTable.number[i], id, "", ""});
    ++out_.valves;
}

// Switches become pairs of controls on the switching junction's pressure;
// opened and closed lines of change sets become controls at their times.
void Exporter::write_controls() {
    std::ostringstream c;
    for (int k = 1; k <= m_.switch_count; ++k) {
        int j = m_.NodeNumberMap[m_.SwitchTable.junction[k]];
        if (j <= 0) continue;
        double lo = std::min(m_.SwitchTable.value1[k], m_.SwitchTable.value2[k]);
        double hi = std::max(m_.SwitchTable.value1[k], m_.SwitchTable.value2[k]);
        double elev = m_.JunctionTable.elevation[j];
        int switched = 1;
        while (switched <= m_.pipe_count && m_.PipeTable.number[switched] != m_.SwitchTable.pipe[k]) ++switched;
        std::string link = switched <= m_.pipe_count ? link_name(switched) : std::to_string(m_.SwitchTable.pipe[k]);
        std::string node = tank_at_junction_.count(j) ? node_id(tank_at_junction_.at(j), m_.PipeTable.node1[tank_at_junction_.at(j)] != 0 ? 1 : 2)
                                                      : junction_name(m_.SwitchTable.junction[k]);
        // A tank's control reads its level above its elevation, a
        // junction's its pressure.
        auto value = [&](double grade) {
            return tank_at_junction_.count(j) ? num(grade - elev) : num(pressure_of_head(grade - elev));
        };
        if (m_.SwitchTable.type[k] == 2) {
            c << " LINK " << link << " CLOSED IF NODE " << node << " BELOW " << value(lo) << '\n'
              << " LINK " << link << " OPEN IF NODE " << node << " ABOVE " << value(hi) << '\n';
        } else {
            c << " LINK " << link << " CLOSED IF NODE " << node << " ABOVE " << value(hi) << '\n'
              << " LINK " << link << " OPEN IF NODE " << node << " BELOW " << value(lo) << '\n';
        }
    }
    for (size_t s = 0; s < t_.times.size(); ++s)
        for (const auto& [i, closed] : t_.toggles[s])
            c << " LINK " << link_name(i) << (closed ? " CLOSED" : " OPEN") << " AT TIME "
              << num(t_.times[s]) << '\n';
    controls_ << c.str();
}

// The INP id of tank k and the bottom its levels are counted from, as the
// tank section writes them.
std::string Exporter::tank_id(int k, double& bottom) const {
    int i = 1;
    while (i <= m_.pipe_count && m_.PipeTable.number[i] != m_.TankTable.pipe[k]) ++i;
    if (i > m_.pipe_count) return std::to_string(m_.TankTable.pipe[k]);
    const int fixed_end = m_.PipeTable.node1[i] == 0 ? 1 : 2;
    const bool at_junction = tank_pipes_left_out_.count(i) > 0;
    bottom = tank_bottom(i, k);
    return node_id(i, at_junction ? 3 - fixed_end : fixed_end);
}

// The elevation the INP tank of tank k (on line i) stands at, which its
// levels, its volume curve's depths and the controls on its level count
// from: a tank at its junction keeps the junction's elevation, another
// stands at its lowest level; a volume curve starts at the tank's bottom,
// at or below that.
double Exporter::tank_bottom(int i, int k) const {
    const int j = m_.PipeTable.node1[i] == 0 ? m_.PipeTable.node2[i] : m_.PipeTable.node1[i];
    double bottom = tank_pipes_left_out_.count(i) > 0 ? m_.JunctionTable.elevation[j] : m_.TankTable.min_elevation[k];
    if (has_volume_curve(m_, k)) bottom = std::min(bottom, double(m_.TankCurve.grade[m_.TankTable.curve_first[k]]));
    return bottom;
}

// The elevation a PRV line's setting is counted from, as its valve is written.
double Exporter::prv_elevation(int i) const {
    int k = 1;
    while (k <= m_.prv_count && m_.PrvTable.line[k] != m_.PipeTable.number[i]) ++k;
    const int junction = k <= m_.prv_count ? m_.NodeNumberMap[m_.PrvTable.junction[k]] : 0;
    return junction > 0 ? m_.JunctionTable.elevation[junction] : m_.JunctionTable.elevation[m_.PipeTable.node2[i]];
}

// A pump's speed as it stands; a PRV's grade as its pressure setting.
std::string Exporter::setting_text(int i, float value) const {
    return is_prv_line(m_, i) ? num(pressure_of_head(value - prv_elevation(i))) : num(value);
}

// The first action of rule r that sets a line's minor loss, if any.
const RuleAction* minor_loss_action(const Rule& r) {
    for (const auto* actions : {&r.then_actions, &r.else_actions})
        for (const RuleAction& a : *actions)
            if (a.code == RULE_MINOR_LOSS) return &a;
    return nullptr;
}

// The first condition on the clock time: it gives the clock at the start.
const RuleCondition* first_clock_condition(const RuleTableT& t) {
    for (const Rule& r : t.rules)
        for (const RuleCondition& c : r.conditions)
            if (c.subject == RULE_CLOCK_TIME) return &c;
    return nullptr;
}

std::string relation_text(int relation) {
    static const char* const text[] = {"", "=", "<>", "<", ">", "<=", ">="};
    return relation >= 1 && relation <= 6 ? text[relation] : "=";
}

std::string Exporter::rule_condition(const RuleCondition& c) const {
    const std::string rel = " " + relation_text(c.relation) + " ";
    const int i = c.number >= 1 && c.number <= m_.PipeNumberMap.capacity() ? m_.PipeNumberMap[c.number] : 0;
    switch (c.subject) {
    case RULE_JUNCTION_GRADE: return "JUNCTION " + junction_name(c.number) + " HEAD" + rel + num(c.value);
    case RULE_TANK_LEVEL: {
        double bottom = 0;
        return "TANK " + tank_id(c.number, bottom) + " HEAD" + rel + num(c.value);
    }
    case RULE_PIPE_FLOW: return "LINK " + link_name(i) + " FLOW" + rel + num(c.value);
    case RULE_PIPE_STATUS: return "LINK " + link_name(i) + " STATUS" + rel + (c.value != 0 ? "OPEN" : "CLOSED");
    case RULE_PIPE_SETTING: return "LINK " + link_name(i) + " SETTING" + rel + setting_text(i, c.value);
    case RULE_JUNCTION_DEMAND: return "JUNCTION " + junction_name(c.number) + " DEMAND" + rel + num(c.value);
    case RULE_SYSTEM_DEMAND: return "SYSTEM DEMAND" + rel + num(c.value);
    case RULE_TANK_FILL_TIME:
    case RULE_TANK_DRAIN_TIME: {
        double bottom = 0;
        return "TANK " + tank_id(c.number, bottom) + (c.subject == RULE_TANK_FILL_TIME ? " FILLTIME" : " DRAINTIME") + rel +
               num(c.value);
    }
    case RULE_FIXED_GRADE:
        return "RESERVOIR " + node_id(i, m_.PipeTable.node1[i] == 0 ? 1 : 2) + " HEAD" + rel + num(c.value);
    case RULE_TIME: return "SYSTEM TIME" + rel + num(c.value);
    default: return "SYSTEM CLOCKTIME" + rel + num(c.value);
    }
}

std::string Exporter::rule_action(const RuleAction& a) const {
    const int i = m_.PipeNumberMap[a.pipe];
    const std::string link = "LINK " + link_name(i);
    if (a.code == RULE_CLOSE) return link + " STATUS IS CLOSED";
    if (a.code == RULE_OPEN_FULLY) return link + " STATUS IS OPEN";
    if (a.code == RULE_KEEP) return link + " STATUS IS ACTIVE";
    // A pump opened at a speed other than 1 is given that speed.
    if (a.code == RULE_OPEN && (a.value == 0 || a.value == 1)) return link + " STATUS IS OPEN";
    return link + " SETTING IS " + setting_text(i, a.value);
}

// Rules become [RULES]; controls that set a speed or a PRV's setting become
// controls on a tank's level, a junction's pressure or a time.
void Exporter::write_rules() {
    int n = 0;
    for (const Rule& r : m_.RuleTable.rules) {
        ++n;
        // A TCV comes into a data set as its line's minor loss, and goes out
        // as a plain pipe, whose SETTING the INP format takes for its
        // roughness: a rule that sets that loss cannot be said in INP.
        if (const RuleAction* a = minor_loss_action(r)) {
            out_.notes.push_back(std::string(r.kind == RULE_CONTROL ? "control " : "rule ") + std::to_string(n) +
                                 ": sets the minor loss of line " +
                                 link_name(m_.PipeNumberMap[a->pipe]) + ", which a pipe cannot take in INP; left out");
            continue;
        }
        if (r.kind == RULE_CONTROL && !r.conditions.empty() && !r.then_actions.empty()) {
            const RuleCondition& c = r.conditions.front();
            const RuleAction& a = r.then_actions.front();
            const int i = m_.PipeNumberMap[a.pipe];
            const std::string action = a.code == RULE_CLOSE ? "CLOSED"
                                       : a.code == RULE_OPEN_FULLY ? "OPEN"
                                       : a.code == RULE_KEEP       ? "ACTIVE"
                                       : a.code == RULE_OPEN && (a.value == 0 || a.value == 1) ? "OPEN"
                                                                                              : setting_text(i, a.value);
            const std::string head = " LINK " + link_name(i) + ' ' + action;
            const char* side = c.relation == RULE_AT_LEAST || c.relation == RULE_ABOVE ? " ABOVE " : " BELOW ";
            if (c.subject == RULE_TIME) {
                controls_ << head << " AT TIME " << num(c.value) << '\n';
            } else if (c.subject == RULE_CLOCK_TIME) {
                controls_ << head << " AT CLOCKTIME " << num(c.value) << '\n';
            } else if (c.subject == RULE_TANK_LEVEL) {
                double bottom = 0;
                const std::string id = tank_id(c.number, bottom);
                controls_ << head << " IF NODE " << id << side << num(double(c.value) - bottom) << '\n';
            } else if (c.subject == RULE_JUNCTION_GRADE) {
                const int j = m_.NodeNumberMap[c.number];
                controls_ << head << " IF NODE " << junction_name(c.number) << side
                          << num(pressure_of_head(double(c.value) - m_.JunctionTable.elevation[j])) << '\n';
            }
            continue;
        }
        rules_ << "RULE " << n << '\n';
        for (std::size_t k = 0; k < r.conditions.size(); ++k)
            rules_ << (k == 0 ? "IF " : r.conditions[k].joined_by_or ? "OR " : "AND ") << rule_condition(r.conditions[k]) << '\n';
        for (std::size_t k = 0; k < r.then_actions.size(); ++k)
            rules_ << (k == 0 ? "THEN " : "AND ") << rule_action(r.then_actions[k]) << '\n';
        for (std::size_t k = 0; k < r.else_actions.size(); ++k)
            rules_ << (k == 0 ? "ELSE " : "AND ") << rule_action(r.else_actions[k]) << '\n';
        if (r.priority != 0) rules_ << "PRIORITY " << num(r.priority) << '\n';
        rules_ << '\n';
    }
}

// Each junction whose demand changes gets a pattern, one multiplier a
// pattern step: the longest whole number of periods at which every change
// falls, so that an INP read back changes at the times the card set did.
// The junctions that follow the change sets' demand factors share one
// pattern of those factors, which reads back as demand factors; every other
// junction's multipliers give back its demands to the last digit.
void Exporter::write_patterns() {
    if (t_.times.empty()) return;
    const double period = m_.eps_period_input > 0 ? m_.eps_period_input : 1;
    const int periods = std::max(1, int(std::lround(m_.eps_duration / period)));
    for (double t : t_.times)
        if (std::fabs(t / period - std::round(t / period)) > 1e-4)
            out_.notes.push_back("change at hour " + num(t) + " moved to the start of its period");
    int per_step = periods;
    for (; per_step > 1; --per_step) {
        bool all_fall = periods % per_step == 0;
        for (double t : t_.times) all_fall = all_fall && std::lround(t / period) % per_step == 0;
        if (all_fall) break;
    }
    pattern_step_ = period * per_step;
    const int steps = periods / per_step;
    // A junction whose demand is its base demand times the demand factor
    // at every change (as the program computes it) follows the factors.
    auto follows_factors = [&](int j) {
        const float base = m_.JunctionTable.base_demand[j];
        if (base == 0) return false;
        for (size_t s = 0; s < t_.times.size(); ++s)
            if (t_.demands[s][size_t(j)] != t_.factors[s] * base) return false;
        return true;
    };
    std::string factor_pattern;
    std::map<std::string, std::string> pattern_of_multipliers;
    for (int j = 1; j <= m_.junction_count; ++j) {
        std::vector<double> values(size_t(steps), demand_of(j));
        for (size_t s = 0; s < t_.times.size(); ++s) {
            int from = int(std::lround(t_.times[s] / period)) / per_step;
            double v = card_demand(t_.demands[s][size_t(j)]);
            for (int p = std::max(0, from); p < steps; ++p) values[size_t(p)] = v;
        }
        bool varies = false;
        for (double v : values) varies = varies || std::fabs(v - values[0]) > 1e-6 * std::max(1.0, std::fabs(v));
        if (!varies) continue;
        const int number = m_.JunctionTable.number[j];
        // A demand of 0 scales no pattern: such a junction gets a base
        // demand of 1, and its pattern holds the demands.
        const double base = demand_of(j) != 0 ? demand_of(j) : 1.0;
        if (demand_of(j) == 0) {
            unit_base_.insert(j);
            out_.notes.push_back("junction " + std::to_string(number) +
                                 ": demand 0 at the start, written as a base demand of 1 whose pattern holds the demands");
        }
        const std::string id = "D" + std::to_string(number);
        if (follows_factors(j)) {
            // One pattern of the factors themselves for all such junctions.
            if (factor_pattern.empty()) {
                factor_pattern = id;
                // Before the first change set the demands are the base ones.
                std::vector<double> factors(size_t(steps), 1.0);
                for (size_t s = 0; s < t_.times.size(); ++s) {
                    int from = int(std::lround(t_.times[s] / period)) / per_step;
                    for (int p = std::max(0, from); p < steps; ++p) factors[size_t(p)] = t_.factors[s];
                }
                patterns_ << ' ' << id;
                for (double f : factors) patterns_ << '\t' << num(f);
                patterns_ << '\n';
            }
            pattern_of_[j] = factor_pattern;
            continue;
        }
        // Any other junction has multipliers that give back each of its
        // demands to the last digit; junctions of the same ones share them.
        std::string multipliers;
        for (double d : values) multipliers += '\t' + multiplier_text(base, d);
        auto same = pattern_of_multipliers.find(multipliers);
        if (same != pattern_of_multipliers.end()) {
            pattern_of_[j] = same->second;
            continue;
        }
        pattern_of_[j] = id;
        pattern_of_multipliers[multipliers] = id;
        patterns_ << ' ' << id << multipliers << '\n';
    }
}

void Exporter::write_options() {
    static const char* units[] = {"CFS", "GPM", "MGD", "CMD"};
    std::ostringstream o;
    o << "[OPTIONS]\n Units\t" << (m_.unit_code >= 0 && m_.unit_code <= 3 ? units[m_.unit_code] : "CFS") << '\n';
    if (m_.viscosity > 0)
        o << " Headloss\tD-W\n Viscosity\t" << num(m_.viscosity / (m_.unit_code == 3 ? 1.0e-6 : 1.1e-5)) << '\n';
    else
        o << " Headloss\tH-W\n";
    o << " Specific Gravity\t" << num(m_.specific_gravity) << "\n Trials\t" << m_.max_trials
      << "\n Accuracy\t" << num(m_.accuracy_limit) << "\n Unbalanced\tContinue 10\n";
    if (m_.pressure_demand_code != 0)
        o << " Demand Model\tPDA\n Minimum Pressure\t" << num(pressure_of_head(m_.minimum_pressure_head))
          << "\n Required Pressure\t" << num(pressure_of_head(m_.required_pressure_head))
          << "\n Pressure Exponent\t" << num(m_.pressure_exponent) << '\n';
    o << "\n[TIMES]\n";
    if (m_.eps_flag) {
        double step = m_.eps_period_input > 0 ? m_.eps_period_input : 1;
        o << " Duration\t" << num(m_.eps_duration) << "\n Hydraulic Timestep\t" << num(step)
          << "\n Pattern Timestep\t" << num(t_.times.empty() ? step : pattern_step_) << "\n Report Timestep\t"
          << num(step) << '\n';
        if (!m_.RuleTable.empty()) o << " Rule Timestep\t" << num(m_.RuleTable.rule_step) << '\n';
        if (const RuleCondition* clock = first_clock_condition(m_.RuleTable))
            o << " Start ClockTime\t" << num(clock->clock_start) << '\n';
    } else {
        o << " Duration\t0\n";
    }
    o << '\n';
    out_.inp += o.str();
}

void Exporter::run() {
    find_tanks_on_their_junctions();
    write_title();
    write_patterns();
    write_links();
    write_nodes();
    write_controls();
    write_rules();
    out_.inp += junctions_.str() + extra_junctions_.str() + "\n" + reservoirs_.str() + "\n" + tanks_.str() + "\n" + pipes_.str() +
                "\n" + pumps_.str() + "\n" + valves_.str() + "\n" + curves_.str() + "\n[PATTERNS]\n" +
                patterns_.str() + "\n[STATUS]\n" + status_.str() + "\n[CONTROLS]\n" + controls_.str() + "\n";
    if (!rules_.str().empty()) out_.inp += "[RULES]\n" + rules_.str();
    if (!coordinates_.str().empty()) out_.inp += "[COORDINATES]\n;Node\tX-Coord\tY-Coord\n" + coordinates_.str() + "\n";
    write_options();
    out_.inp += "[END]\n";
}

// Reads the change sets of the data set that follow the first simulation
// record, applying each to a scratch copy of the model.
void read_change_sets(Model& m, FileUnits& io, Timeline& t, ExportedSet& out) {
    while (m.next_change_code != -1.0f && m.next_change_code != -2.0f) {
        float time = m.next_change_time;
        std::vector<int16_t> closed(size_t(m.pipe_count) + 1);
        for (int i = 1; i <= m.pipe_count; ++i) closed[size_t(i)] = m.PipeTable.closed[i];
        bool pipes_changed = m.pipe_change_count != 0, tanks_changed = m.tank_flow_change_count != 0;
        // The factor the change set scales the base demands by: the one its
        // simulation record read.
        const float factor = m.demand_factor;
        apply_change_set(m, io);
        if (!m.eps_flag) {
            out.notes.push_back("the cases after the first are left out");
            continue;
        }
        if (pipes_changed) out.notes.push_back("pipe changes at hour " + num(time) + " left out");
        if (tanks_changed) out.notes.push_back("tank inflow changes at hour " + num(time) + " left out");
        t.times.push_back(time);
        t.demands.emplace_back(m.JunctionTable.demand.begin(), m.JunctionTable.demand.end());
        t.factors.push_back(factor);
        std::vector<std::pair<int, bool>> toggles;
        for (int i = 1; i <= m.pipe_count; ++i)
            if (m.PipeTable.closed[i] != closed[size_t(i)]) toggles.emplace_back(i, m.PipeTable.closed[i] != 0);
        t.toggles.push_back(toggles);
    }
}

}  // namespace

bool export_card_images(const std::string& dat_path, std::vector<ExportedSet>& sets, std::string& error,
                        const std::vector<MapRow>* names) {
    CardReader reader(dat_path);
    FileUnits& io = reader.io();
    bool ok = reader.opened();
    if (!ok) error = "cannot read " + dat_path + ": " + reader.why_not_opened();
    auto m = std::make_unique<Model>();
    auto scratch = std::make_unique<Model>();
    while (ok) {
        try {
            read_data_set_records(*m, io);
        } catch (const RunEnd& end) {
            if (end.kind != RunEnd::Completion) {
                error = "the data file cannot be read: " + reader.last_report_line();
                ok = false;
            }
            break;
        }
        ExportedSet out;
        if (m->stop_flag) out.notes.push_back("the data set has data errors (HYDRAN would not analyse it)");
        *scratch = *m;
        Timeline timeline;
        bool end_of_file = false;
        try {
            read_change_sets(*scratch, io, timeline, out);
        } catch (const RunEnd& end) {
            if (end.kind != RunEnd::Completion) {
                error = "a change set cannot be read: " + reader.last_report_line();
                ok = false;
                break;
            }
            end_of_file = true;
        }
        // The map file is the first data set's, as the import wrote it.
        Exporter(*m, timeline, out, sets.empty() ? names : nullptr).run();
        sets.push_back(std::move(out));
        if (end_of_file || scratch->next_change_code == -2.0f) break;
    }
    return ok;
}

}  // namespace hydran::inp
