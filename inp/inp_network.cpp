/*
 * Works out values from the network's plain data: the state a status word puts a link in, the
 * demand and reservoir head at an hour, the head of a pressure. Demands and heads share one
 * pattern lookup, which gives 1 where no pattern applies. The status change alone writes to what
 * it is given.
 */
#include "inp/inp_network.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>

#include "inp/inp_file.h"

namespace hydran::inp {

void apply_status(Link& l, const std::string& word) {
    std::string s = upper(word);
    double v = 0;
    if (l.kind == LinkKind::Pipe) {
        // A check valve told OPEN stays CV; CLOSED overrides it. Other words, numbers included,
        // leave a pipe as it is.
        if (s == "OPEN" || s == "CLOSED") l.status = (s == "OPEN" && l.status == "CV") ? "CV" : s;
        if (s == "CLOSED" && l.status == "CV") l.status = "CLOSED";
        return;
    }
    if (l.kind == LinkKind::Pump) {
        if (s == "OPEN" || s == "CLOSED") l.status = s;
        else if (parse_number(word, v)) {
            l.speed = v;
            l.status = v == 0 ? "CLOSED" : "OPEN";
        }
        return;
    }
    if (s == "OPEN" || s == "CLOSED") {
        l.status = s;
    } else if (parse_number(word, v)) {
        // A number makes the valve ACTIVE, the state regulates_as_prv asks for; OPEN and CLOSED
        // end that but keep the last setting.
        l.setting = v;
        l.status = "ACTIVE";
    }
}

bool regulates_as_prv(const InpNetwork& net, const Link& l) {
    return l.kind == LinkKind::Valve && l.status == "ACTIVE" && valve_type_of(net, l) == "PRV";
}

const char* node_kind_name(NodeKind kind) {
    return kind == NodeKind::Junction ? "junction" : kind == NodeKind::Tank ? "tank" : "reservoir";
}

const char* link_kind_name(LinkKind kind) {
    return kind == LinkKind::Pipe ? "pipe" : kind == LinkKind::Pump ? "pump" : "valve";
}

std::string default_pattern(const InpNetwork& net) {
    if (!net.options.default_pattern.empty()) return net.options.default_pattern;
    return net.patterns.count("1") ? "1" : "";
}

double pattern_value(const InpNetwork& net, const std::string& id, double hours) {
    auto it = net.patterns.find(id);
    if (it == net.patterns.end() || it->second.empty()) return 1.0;
    // The times are checked when read (not negative, bounded); a step out
    // of range would still take the first multiplier, never a value
    // outside the pattern.
    double step = std::floor((hours + net.options.pattern_start) / net.options.pattern_step + 1e-9);
    // Written as a negated test so that a NaN step also falls back to 0.
    if (!(step >= 0 && step < 1e15)) step = 0;
    // The pattern repeats: with 24 multipliers, step 25 takes the one at index 1.
    return it->second[size_t(std::fmod(step, double(it->second.size())))];
}

double demand_at(const InpNetwork& net, const Node& n, double hours) {
    double total = 0;
    for (const Demand& d : n.demands)
        total += d.base * pattern_value(net, d.pattern.empty() ? default_pattern(net) : d.pattern, hours);
    return total * net.options.demand_multiplier * net.options.flow_scale;
}

// `n` must be an element of net.nodes, not a copy, since its index comes from its address.
double reservoir_head_at(const InpNetwork& net, const Node& n, double hours) {
    double head = n.elevation;
    const std::string pattern = name_in(net.head_patterns, index_of(net, n));
    if (!pattern.empty()) head *= pattern_value(net, pattern, hours);
    return head;
}

double head_of_pressure(const InpNetwork& net, double p) {
    static const std::map<std::string, double> metres = {
        {"METERS", 1.0}, {"KPA", 1.0 / 9.80665}, {"BAR", 100.0 / 9.80665},
        {"PSI", 0.3048 / 0.4333}, {"FEET", 0.3048}};
    const NetworkOptions& o = net.options;
    // Pressure goes to metres first, then to feet in US units: 50 psi at gravity 1 is 50 / 0.4333,
    // about 115.4 ft. An unlisted unit name makes at() throw.
    const double m = o.pressure_units.empty() ? (o.si ? 1.0 : 0.3048 / 0.4333) : metres.at(o.pressure_units);
    return p * m / (o.si ? 1.0 : 0.3048) / o.specific_gravity;
}

}  // namespace hydran::inp
