// The INP network as plain data: its nodes, links and controls by INP id,
// its options and times, as the section readers leave them and before
// anything is built from them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "inp/id_index.h"

namespace hydran::inp {

enum class NodeKind { Junction, Reservoir, Tank };
enum class LinkKind { Pipe, Pump, Valve };

struct Demand {
    double base = 0;
    std::string pattern;  // empty: the default pattern
};

struct Node {
    std::string id;
    NodeKind kind = NodeKind::Junction;
    int line = 0;
    double elevation = 0;       // junction, tank bottom; reservoir: head
    std::vector<Demand> demands;
    double init = 0, min = 0, max = 0, diameter = 0;  // tank levels
    std::string x, y;
    double emitter = 0;         // junction: outflow coefficient, flow per pressure^exponent
    int emitter_line = 0;
};

struct Link {
    std::string id;
    LinkKind kind = LinkKind::Pipe;
    const char* section = "";  // PIPES, PUMPS or VALVES
    int line = 0;
    // The indices of its ends among the nodes, which hold their ids (a
    // network of a million links does not hold two million more).
    int from_node = -1, to_node = -1;
    double length = 0, diameter = 0, roughness = 0, minor = 0;
    std::string status = "OPEN";  // OPEN, CLOSED, CV (pipes); pumps and valves below
    // pump
    bool power_pump = false;
    double power = 0, speed = 1;
    std::string curve;
    // valve (its type in the network's valve_types)
    double setting = 0;
    bool valve_fixed_status = false;  // OPEN or CLOSED given in [STATUS] / controls
};

struct Control {
    int line = 0;
    std::string link;
    std::string action;  // OPEN, CLOSED, or a number (a setting)
    bool timed = false;
    double time = 0;
    std::string node;
    bool above = false;
    double level = 0;
};

// A clause of a rule: its words after IF, AND, OR, THEN or ELSE.
struct RuleClause {
    int line = 0;
    bool joined_by_or = false;
    std::vector<std::string> words;
};

// A rule of [RULES] as written.
struct InpRule {
    std::string id;
    int line = 0;
    std::vector<RuleClause> conditions, then_actions, else_actions;
    double priority = 0;  // 0 when none is given (below any given)
};

// The options and times of the file that the building steps use.
struct NetworkOptions {
    bool si = false;
    double flow_scale = 1, viscosity = 0, specific_gravity = 1, demand_multiplier = 1;
    double accuracy = 0.001;
    double emitter_exponent = 0.5;
    // DEMAND MODEL PDA and its values, pressures in the file's unit.
    bool pressure_driven = false;
    double minimum_pressure = 0, required_pressure = 0.1, pressure_exponent = 0.5;
    bool emitter_backflow = true;
    int unit_code = 1, trials = 200;
    std::string default_pattern;
    std::string pressure_units;  // empty: psi in US units, metres in SI
    double pattern_step = 1, pattern_start = 0, duration = 0, hydraulic_step = 1;
    // Hours between rule moments (0: a tenth of the hydraulic step) and the
    // clock at the start.
    double rule_step = 0, start_clock = 0;
};

// [REPORT] Nodes and Links: given at all, ALL, and the ids listed.
struct ReportList {
    bool given = false, all = false;
    std::vector<std::pair<std::string, int>> ids;  // id, line
};

// The whole network of an INP file, a plain value: the section readers
// make it (import_sections.h), the building steps take it.
struct InpNetwork {
    std::vector<std::string> title;  // the [TITLE] lines
    NetworkOptions options;
    std::vector<Node> nodes;
    IdIndex node_index;  // node id -> index into nodes
    std::vector<Link> links;
    IdIndex link_index;  // link id -> index into links
    // The patterns and curves of the few elements that have one, by index
    // into nodes or links: the many others keep no empty names for them.
    std::map<int, std::string> head_patterns;   // reservoir -> the pattern of its head
    std::map<int, std::string> volume_curves;   // tank -> the curve of its volume
    std::map<int, std::string> speed_patterns;  // pump -> the pattern of its speed
    std::map<int, std::string> valve_types;     // valve -> its type as written, upper case (PRV, PSV ...)
    std::map<std::string, std::vector<std::pair<double, double>>> curves;
    std::map<std::string, std::vector<double>> patterns;
    std::vector<Control> controls;
    // LINK id status AT CLOCKTIME t, each day at t (`time`: hours of the day).
    std::vector<Control> clock_controls;
    std::vector<InpRule> rules;
    ReportList report_nodes, report_links;
};

// The index of a node or link of `net` among its nodes or links.
inline int index_of(const InpNetwork& net, const Node& n) { return int(&n - net.nodes.data()); }
inline int index_of(const InpNetwork& net, const Link& l) { return int(&l - net.links.data()); }
// The name a side table gives element `index`, empty for none.
inline std::string name_in(const std::map<int, std::string>& names, int index) {
    auto it = names.find(index);
    return it == names.end() ? std::string() : it->second;
}

// The type of a valve of `net` (PRV, PSV ...), empty for another link.
inline std::string valve_type_of(const InpNetwork& net, const Link& l) { return name_in(net.valve_types, index_of(net, l)); }

// The ids of a link's ends (of a link whose ends are nodes of `net`).
inline const std::string& from_id(const InpNetwork& net, const Link& l) { return net.nodes[std::size_t(l.from_node)].id; }
inline const std::string& to_id(const InpNetwork& net, const Link& l) { return net.nodes[std::size_t(l.to_node)].id; }

// A [STATUS] entry, or a control's action: OPEN, CLOSED, or a setting.
void apply_status(Link& l, const std::string& word);
// Whether the link is a PRV that regulates (neither fixed open nor closed).
bool regulates_as_prv(const InpNetwork& net, const Link& l);
// The kinds as the map file names them: junction, reservoir, tank; pipe,
// pump, valve.
const char* node_kind_name(NodeKind kind);
const char* link_kind_name(LinkKind kind);

// The pattern of a demand that names none: the [OPTIONS] one, else "1"
// when there is such a pattern; empty for none.
std::string default_pattern(const InpNetwork& net);
// The multiplier of pattern `id` at `hours` (1 for no such pattern).
double pattern_value(const InpNetwork& net, const std::string& id, double hours);
// A junction's demand at `hours`, in the card set's flow unit.
double demand_at(const InpNetwork& net, const Node& n, double hours);
// A reservoir's head at `hours`, its head pattern applied.
double reservoir_head_at(const InpNetwork& net, const Node& n, double hours);
// The head (ft or m) of a pressure in the file's pressure units.
double head_of_pressure(const InpNetwork& net, double p);

}  // namespace hydran::inp
