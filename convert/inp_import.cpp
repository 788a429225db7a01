// INP network -> card images. The network is first read into plain element
// lists (nodes and links by INP id), then each link becomes one or more
// HYDRAN pipes whose ends are junction indices or a fixed grade end, and
// numbers are given last, when it is known which elements remain.
#include "convert/inp_import.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>

namespace hydran::convert {
namespace {

constexpr int MAX_NUMBER = 1999;
constexpr int MAX_PIPES = 1000, MAX_JUNCTIONS = 1000, MAX_FGN = 80, MAX_PUMPS = 50,
              MAX_PRVS = 80, MAX_AT_JUNCTION = 13, MAX_TANKS = 50, MAX_SWITCHES = 40,
              MAX_FIXED_DEMANDS = 50, MAX_SIMULATIONS = 100, MAX_LINE_CHANGES = 700;

std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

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
    std::string head_pattern;   // reservoir
    double init = 0, min = 0, max = 0, diameter = 0;  // tank levels
    std::string volume_curve;
    std::string x, y;
};

struct Link {
    std::string id;
    LinkKind kind = LinkKind::Pipe;
    std::string section;
    int line = 0;
    std::string from, to;
    double length = 0, diameter = 0, roughness = 0, minor = 0;
    std::string status = "OPEN";  // OPEN, CLOSED, CV (pipes); pumps and valves below
    // pump
    bool power_pump = false;
    double power = 0, speed = 1;
    std::string curve;
    // valve
    std::string valve_type;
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

// A pipe of the data set being built: ends are indices into `junctions` of
// the builder, or -1 for a fixed grade end.
struct Pipe {
    CardPipe card;
    int end1 = -1, end2 = -1;
    std::string kind;    // map kind: pipe, pump, valve; empty for pipes the converter adds
    std::string id;      // INP id of the element it stands for
    std::string made;    // what an added pipe is for
    bool prv = false;
    double prv_grade = 0;
    bool dropped = false;
    int number = 0;
};

struct Junction {
    std::string id;      // INP id; empty for a junction the converter adds
    std::string kind;    // junction, or tank for a tank's own junction
    double elevation = 0, demand = 0;
    std::string x, y;
    bool dropped = false;
    int number = 0;
    int node = -1;       // index into the INP nodes
};

class Importer {
public:
    Importer(const InpFile& inp, const ImportOptions& opt, ImportResult& r)
        : inp_(inp), opt_(opt), r_(r) {}

    void run(const std::string& source_name);

private:
    // ---- reading
    void refuse(const std::string& section, int line, const std::string& id,
                const std::string& why) {
        std::string where = "[" + section + "]";
        if (line > 0) where += " line " + std::to_string(line);
        if (!id.empty()) where += " id " + id;
        r_.refusals.push_back(where + ": " + why);
    }
    // With --approximate the approximation is made and listed; without it
    // the network is refused.
    bool approximate(const std::string& section, int line, const std::string& id,
                     const std::string& what) {
        if (opt_.approximate) {
            r_.notes.push_back("[" + section + "] " + (id.empty() ? "" : "id " + id + ": ") + what);
            return true;
        }
        refuse(section, line, id, what + " (only with --approximate)");
        return false;
    }
    void note(const std::string& text) { r_.notes.push_back(text); }
    double number(const InpRow& row, size_t k, const std::string& section, double fallback = 0) {
        if (k >= row.words.size()) return fallback;
        double v = 0;
        if (!parse_number(row.words[k], v)) {
            refuse(section, row.line, row.words[0], "'" + row.words[k] + "' is not a number");
            return fallback;
        }
        return v;
    }
    void read_options();
    void read_nodes();
    void read_links();
    void read_curves_and_patterns();
    void read_status();
    void read_controls();
    void note_ignored_sections();

    // ---- building
    double pattern_value(const std::string& id, double hours) const;
    std::string default_pattern() const;
    double demand_at(const Node& n, double hours) const;
    double fixed_grade_of(const Node& n) const;
    bool tank_is_variable(const std::string& node_id) const { return variable_tanks_.count(node_id) > 0; }
    int junction_of(const std::string& node_id);
    int add_junction(const std::string& id, const std::string& kind, double elevation, int node);
    int add_pipe(const Pipe& p) {
        pipes_.push_back(p);
        return int(pipes_.size()) - 1;
    }
    void apply_controls_at(double hours);
    void build_links();
    void build_link(Link& l);
    void build_pump(Link& l, Pipe& p);
    bool pump_points(Link& l, double scale, double head[3], double flow[3]);
    void build_tanks();
    double short_length() const { return si_ ? 3.0 : 10.0; }
    double short_roughness() const { return viscosity_ > 0 ? 0.1 : 140.0; }
    double widest_at(const std::string& node_id) const;
    void drop_unfed_junctions();
    void tie_components();
    void build_switches();
    void build_change_sets();
    void number_elements();
    void check_capacities();
    void fill_card_set(const std::string& source_name);

    const InpFile& inp_;
    const ImportOptions& opt_;
    ImportResult& r_;

    // options
    bool si_ = false;
    double flow_scale_ = 1, viscosity_ = 0, specific_gravity_ = 1, demand_multiplier_ = 1;
    double accuracy_ = 0.001;
    int unit_code_ = 1, trials_ = 200;
    std::string default_pattern_;
    std::string pressure_units_;  // empty: psi in US units, metres in SI
    // Head (ft or m) of a pressure in the file's pressure units.
    double head_of_pressure(double p) const {
        static const std::map<std::string, double> metres = {
            {"METERS", 1.0}, {"KPA", 1.0 / 9.80665}, {"BAR", 100.0 / 9.80665},
            {"PSI", 0.3048 / 0.4333}, {"FEET", 0.3048}};
        double m = pressure_units_.empty() ? (si_ ? 1.0 : 0.3048 / 0.4333) : metres.at(pressure_units_);
        return p * m / (si_ ? 1.0 : 0.3048) / specific_gravity_;
    }
    double pattern_step_ = 1, pattern_start_ = 0, duration_ = 0, hydraulic_step_ = 1;

    std::vector<Node> nodes_;
    std::map<std::string, int> node_index_;
    std::vector<Link> links_;
    std::map<std::string, int> link_index_;
    std::map<std::string, std::vector<std::pair<double, double>>> curves_;
    std::map<std::string, std::vector<double>> patterns_;
    std::vector<Control> controls_;

    std::vector<Junction> junctions_;
    std::map<std::string, int> junction_of_node_;
    std::vector<Pipe> pipes_;
    std::map<std::string, int> pipe_of_link_;      // the pipe that carries the link's own data
    std::set<std::string> variable_tanks_;          // EPS: tanks with tank records
    std::map<std::string, int> tank_pipe_;          // tank id -> pipe of its tank record
    std::map<std::string, int> tank_junction_;      // tank id -> junction whose grade is its level
    std::vector<CardSwitch> switches_;             // pipe and junction as indices until numbered
    struct Change {
        double time;
        std::map<int, double> demands;  // junction index -> demand
        std::vector<int> lines;         // pipe indices
        double factor = 1;
    };
    std::vector<Change> changes_;
    std::vector<int> fixed_demands_;   // junction indices
    // A pump or PRV joined to one plain pipe through a junction of no
    // demand that nothing else touches becomes that pipe's pump or PRV.
    struct Fold {
        int pipe_link = -1;
        std::string junction, other;
        bool at_from = false;
    };
    std::map<std::string, Fold> folds_;
    std::set<std::string> folded_pipes_;
    void find_folds();
    bool use_factor_ = false;
};

// ---------------------------------------------------------------------------
// Reading

void Importer::read_options() {
    std::string units = "GPM", headloss = "H-W";
    double relative_viscosity = 1;
    for (const InpRow& row : inp_.rows("OPTIONS")) {
        std::string key = upper(row.words[0]);
        std::string key2 = row.words.size() > 1 ? upper(row.words[1]) : "";
        if (key == "UNITS" && row.words.size() > 1) units = key2;
        else if (key == "HEADLOSS" && row.words.size() > 1) headloss = key2;
        else if (key == "SPECIFIC") specific_gravity_ = number(row, 2, "OPTIONS", 1);
        else if (key == "VISCOSITY") relative_viscosity = number(row, 1, "OPTIONS", 1);
        else if (key == "TRIALS") trials_ = int(number(row, 1, "OPTIONS", 200));
        else if (key == "ACCURACY") accuracy_ = number(row, 1, "OPTIONS", 0.001);
        else if (key == "PATTERN" && row.words.size() > 1) default_pattern_ = row.words[1];
        else if (key == "DEMAND" && key2 == "MULTIPLIER") demand_multiplier_ = number(row, 2, "OPTIONS", 1);
        else if (key == "DEMAND" && key2 == "MODEL" && row.words.size() > 2 && upper(row.words[2]) == "PDA")
            note("pressure driven demands ignored: every demand is taken in full");
        else if (key == "EMITTER") {}
        else if (key == "PRESSURE" && (key2 == "PSI" || key2 == "METERS" || key2 == "KPA" ||
                                         key2 == "BAR" || key2 == "FEET"))
            pressure_units_ = key2;
    }
    static const std::map<std::string, std::pair<int, double>> flows = {
        {"CFS", {0, 1.0}}, {"GPM", {1, 1.0}}, {"MGD", {2, 1.0}},
        {"IMGD", {1, 1e6 * 1.20095 / 1440.0}}, {"AFD", {1, 325851.4 / 1440.0}},
        {"CMS", {3, 86400.0}}, {"LPS", {3, 86.4}}, {"LPM", {3, 1.44}}, {"MLD", {3, 1000.0}}, {"CMH", {3, 24.0}},
        {"CMD", {3, 1.0}}};
    auto it = flows.find(units);
    if (it == flows.end()) {
        refuse("OPTIONS", 0, "", "flow units " + units + " unknown");
    } else {
        unit_code_ = it->second.first;
        flow_scale_ = it->second.second;
        si_ = unit_code_ == 3;
        if (units == "IMGD" || units == "AFD") note("flows converted from " + units + " to GPM");
        else if (si_ && units != "CMD") note("flows converted from " + units + " to CMD");
    }
    if (headloss == "D-W") viscosity_ = (si_ ? 1.0e-6 : 1.1e-5) * relative_viscosity;
    else if (headloss != "H-W") refuse("OPTIONS", 0, "", "head loss law " + headloss + " has no HYDRAN equivalent");
    if (trials_ > 99999) trials_ = 99999;
    if (trials_ < 1) trials_ = 200;

    for (const InpRow& row : inp_.rows("TIMES")) {
        std::string key = upper(row.words[0]) + (row.words.size() > 1 ? " " + upper(row.words[1]) : "");
        double h = 0;
        if (key == "DURATION" || upper(row.words[0]) == "DURATION") {
            if (parse_hours(row.words, 1, h)) duration_ = h;
        } else if (key == "HYDRAULIC TIMESTEP") {
            if (parse_hours(row.words, 2, h)) hydraulic_step_ = h;
        } else if (key == "PATTERN TIMESTEP") {
            if (parse_hours(row.words, 2, h)) pattern_step_ = h;
        } else if (key == "PATTERN START") {
            if (parse_hours(row.words, 2, h)) pattern_start_ = h;
        }
    }
    if (pattern_step_ <= 0) pattern_step_ = 1;
}

void Importer::read_nodes() {
    auto add = [&](Node n, const std::string& section) {
        if (node_index_.count(n.id)) {
            refuse(section, n.line, n.id, "node id used twice");
            return;
        }
        node_index_[n.id] = int(nodes_.size());
        nodes_.push_back(std::move(n));
    };
    // The id, where the node stands and its elevation: common to every kind.
    auto start_node = [&](const InpRow& row, NodeKind kind, const char* section) {
        Node n;
        n.id = row.words[0];
        n.line = row.line;
        n.kind = kind;
        n.elevation = number(row, 1, section);
        return n;
    };
    for (const InpRow& row : inp_.rows("JUNCTIONS")) {
        Node n = start_node(row, NodeKind::Junction, "JUNCTIONS");
        double base = number(row, 2, "JUNCTIONS");
        n.demands.push_back({base, row.words.size() > 3 ? row.words[3] : ""});
        add(std::move(n), "JUNCTIONS");
    }
    for (const InpRow& row : inp_.rows("RESERVOIRS")) {
        Node n = start_node(row, NodeKind::Reservoir, "RESERVOIRS");
        if (row.words.size() > 2) n.head_pattern = row.words[2];
        add(std::move(n), "RESERVOIRS");
    }
    for (const InpRow& row : inp_.rows("TANKS")) {
        Node n = start_node(row, NodeKind::Tank, "TANKS");
        n.init = number(row, 2, "TANKS");
        n.min = number(row, 3, "TANKS");
        n.max = number(row, 4, "TANKS");
        n.diameter = number(row, 5, "TANKS");
        if (row.words.size() > 7 && row.words[7] != "*") n.volume_curve = row.words[7];
        add(std::move(n), "TANKS");
    }
    // [DEMANDS] categories replace the [JUNCTIONS] demand of their junction.
    std::set<std::string> replaced;
    for (const InpRow& row : inp_.rows("DEMANDS")) {
        auto it = node_index_.find(row.words[0]);
        if (it == node_index_.end() || nodes_[it->second].kind != NodeKind::Junction) {
            refuse("DEMANDS", row.line, row.words[0], "not a junction");
            continue;
        }
        Node& n = nodes_[it->second];
        if (replaced.insert(n.id).second) n.demands.clear();
        n.demands.push_back({number(row, 1, "DEMANDS"), row.words.size() > 2 ? row.words[2] : ""});
    }
    for (const InpRow& row : inp_.rows("COORDINATES")) {
        auto it = node_index_.find(row.words[0]);
        if (it == node_index_.end() || row.words.size() < 3) continue;
        nodes_[it->second].x = row.words[1];
        nodes_[it->second].y = row.words[2];
    }
}

void Importer::read_links() {
    auto add = [&](Link l) {
        if (link_index_.count(l.id)) {
            refuse(l.section, l.line, l.id, "link id used twice");
            return;
        }
        for (const std::string* end : {&l.from, &l.to})
            if (!node_index_.count(*end)) refuse(l.section, l.line, l.id, "end " + *end + " is no node");
        if (l.from == l.to) refuse(l.section, l.line, l.id, "both ends at node " + l.from);
        link_index_[l.id] = int(links_.size());
        links_.push_back(std::move(l));
    };
    // The id, the ends and where the link stands: common to every kind.
    // A row with fewer than `fields` words is refused.
    auto start_link = [&](const InpRow& row, const char* section, LinkKind kind,
                          std::size_t fields) -> std::optional<Link> {
        if (row.words.size() < fields) {
            refuse(section, row.line, row.words[0], "too few fields");
            return std::nullopt;
        }
        Link l;
        l.id = row.words[0];
        l.section = section;
        l.kind = kind;
        l.line = row.line;
        l.from = row.words[1];
        l.to = row.words[2];
        return l;
    };
    for (const InpRow& row : inp_.rows("PIPES")) {
        std::optional<Link> started = start_link(row, "PIPES", LinkKind::Pipe, 6);
        if (!started) continue;
        Link& l = *started;
        l.length = number(row, 3, "PIPES");
        l.diameter = number(row, 4, "PIPES");
        l.roughness = number(row, 5, "PIPES");
        size_t k = 6;
        double minor = 0;
        if (k < row.words.size() && parse_number(row.words[k], minor)) {
            l.minor = minor;
            ++k;
        }
        if (k < row.words.size()) l.status = upper(row.words[k]);
        if (l.status != "OPEN" && l.status != "CLOSED" && l.status != "CV")
            refuse("PIPES", row.line, l.id, "status " + l.status + " unknown");
        add(std::move(l));
    }
    for (const InpRow& row : inp_.rows("PUMPS")) {
        std::optional<Link> started = start_link(row, "PUMPS", LinkKind::Pump, 3);
        if (!started) continue;
        Link& l = *started;
        bool described = false;
        for (size_t k = 3; k + 1 < row.words.size(); k += 2) {
            std::string key = upper(row.words[k]);
            if (key == "HEAD") {
                l.curve = row.words[k + 1];
                described = true;
            } else if (key == "POWER") {
                l.power_pump = true;
                l.power = number(row, k + 1, "PUMPS");
                described = true;
            } else if (key == "SPEED") {
                l.speed = number(row, k + 1, "PUMPS", 1);
            } else if (key == "PATTERN") {
                approximate("PUMPS", row.line, l.id, "speed pattern ignored");
            }
        }
        if (!described) refuse("PUMPS", row.line, l.id, "neither HEAD nor POWER");
        add(std::move(l));
    }
    for (const InpRow& row : inp_.rows("VALVES")) {
        std::optional<Link> started = start_link(row, "VALVES", LinkKind::Valve, 6);
        if (!started) continue;
        Link& l = *started;
        l.diameter = number(row, 3, "VALVES");
        l.valve_type = upper(row.words[4]);
        l.status = "ACTIVE";
        if (l.valve_type == "GPV") l.curve = row.words[5];
        else l.setting = number(row, 5, "VALVES");
        l.minor = number(row, 6, "VALVES");
        add(std::move(l));
    }
    for (const InpRow& row : inp_.rows("VERTICES")) (void)row;  // drawn straight
}

void Importer::read_curves_and_patterns() {
    for (const InpRow& row : inp_.rows("CURVES"))
        curves_[row.words[0]].emplace_back(number(row, 1, "CURVES"), number(row, 2, "CURVES"));
    for (const InpRow& row : inp_.rows("PATTERNS"))
        for (size_t k = 1; k < row.words.size(); ++k)
            patterns_[row.words[0]].push_back(number(row, k, "PATTERNS", 1));
}

// A [STATUS] entry, or a control's action: OPEN, CLOSED, or a setting.
void apply_status(Link& l, const std::string& word) {
    std::string s = upper(word);
    double v = 0;
    if (l.kind == LinkKind::Pipe) {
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
        l.setting = v;
        l.status = "ACTIVE";
    }
}

void Importer::read_status() {
    for (const InpRow& row : inp_.rows("STATUS")) {
        auto it = link_index_.find(row.words[0]);
        if (it == link_index_.end() || row.words.size() < 2) {
            refuse("STATUS", row.line, row.words[0], "not a link");
            continue;
        }
        apply_status(links_[it->second], row.words[1]);
    }
}

void Importer::read_controls() {
    for (const InpRow& row : inp_.rows("CONTROLS")) {
        std::vector<std::string> w;
        for (const std::string& s : row.words) w.push_back(upper(s));
        Control c;
        c.line = row.line;
        bool ok = w.size() >= 6 && w[0] == "LINK" && link_index_.count(row.words[1]);
        if (ok) {
            c.link = row.words[1];
            c.action = row.words[2];
        }
        if (ok && w[3] == "AT" && w[4] == "TIME") {
            c.timed = parse_hours(row.words, 5, c.time);
            ok = c.timed;
        } else if (ok && w.size() >= 8 && w[3] == "IF" && w[4] == "NODE" &&
                   (w[6] == "ABOVE" || w[6] == "BELOW") && node_index_.count(row.words[5])) {
            c.node = row.words[5];
            c.above = w[6] == "ABOVE";
            ok = parse_number(row.words[7], c.level);
        } else {
            ok = false;
        }
        if (!ok) {
            approximate("CONTROLS", row.line, "", "control '" + [&] {
                std::string s;
                for (const std::string& x : row.words) s += (s.empty() ? "" : " ") + x;
                return s;
            }() + "' has no HYDRAN equivalent and is left out");
            continue;
        }
        controls_.push_back(c);
    }
    if (!inp_.rows("RULES").empty())
        approximate("RULES", inp_.rows("RULES").front().line, "", "rule-based controls left out");
}

void Importer::note_ignored_sections() {
    if (!inp_.rows("EMITTERS").empty()) {
        bool any = false;
        for (const InpRow& row : inp_.rows("EMITTERS")) {
            double v = 0;
            any = any || (row.words.size() > 1 && parse_number(row.words[1], v) && v != 0);
        }
        if (any) note("emitters ignored: HYDRAN has no pressure-dependent outflow");
    }
    for (const char* s : {"QUALITY", "SOURCES", "REACTIONS", "MIXING"})
        if (!inp_.rows(s).empty()) {
            note("water quality data ignored");
            break;
        }
    for (const InpRow& row : inp_.rows("ENERGY"))
        if (upper(row.words[0]) == "PUMP") {
            note("energy data ignored");
            break;
        }
}

// ---------------------------------------------------------------------------
// Building

std::string Importer::default_pattern() const {
    if (!default_pattern_.empty()) return default_pattern_;
    return patterns_.count("1") ? "1" : "";
}

double Importer::pattern_value(const std::string& id, double hours) const {
    auto it = patterns_.find(id);
    if (it == patterns_.end() || it->second.empty()) return 1.0;
    long step = long(std::floor((hours + pattern_start_) / pattern_step_ + 1e-9));
    size_t n = it->second.size();
    return it->second[size_t(step % long(n))];
}

double Importer::demand_at(const Node& n, double hours) const {
    double total = 0;
    for (const Demand& d : n.demands)
        total += d.base * pattern_value(d.pattern.empty() ? default_pattern() : d.pattern, hours);
    return total * demand_multiplier_ * flow_scale_;
}

double Importer::fixed_grade_of(const Node& n) const {
    if (n.kind == NodeKind::Tank) return n.elevation + n.init;
    double head = n.elevation;
    if (!n.head_pattern.empty()) head *= pattern_value(n.head_pattern, opt_.eps ? 0.0 : opt_.time);
    return head;
}


int Importer::add_junction(const std::string& id, const std::string& kind, double elevation,
                           int node) {
    Junction j;
    j.id = id;
    j.kind = kind;
    j.elevation = elevation;
    j.node = node;
    if (node >= 0) {
        j.x = nodes_[size_t(node)].x;
        j.y = nodes_[size_t(node)].y;
    }
    junctions_.push_back(j);
    return int(junctions_.size()) - 1;
}

int Importer::junction_of(const std::string& node_id) {
    auto it = junction_of_node_.find(node_id);
    if (it != junction_of_node_.end()) return it->second;
    int n = node_index_.at(node_id);
    const Node& node = nodes_[size_t(n)];
    int j = add_junction(node.id, node.kind == NodeKind::Tank ? "tank" : "junction", node.elevation, n);
    if (node.kind == NodeKind::Junction) junctions_[size_t(j)].demand = demand_at(node, opt_.eps ? 0.0 : opt_.time);
    junction_of_node_[node_id] = j;
    return j;
}

double Importer::widest_at(const std::string& node_id) const {
    double widest = 0;
    for (const Link& l : links_)
        if (l.kind != LinkKind::Pump && (l.from == node_id || l.to == node_id))
            widest = std::max(widest, l.diameter);
    return widest > 0 ? widest : (si_ ? 300.0 : 12.0);
}

// The controls of the network at one time: time controls that have acted by
// then, in time order, and level controls on the tanks' initial levels.
void Importer::apply_controls_at(double hours) {
    std::vector<const Control*> timed;
    for (const Control& c : controls_)
        if (c.timed && c.time <= hours + 1e-9) timed.push_back(&c);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Control* a, const Control* b) { return a->time < b->time; });
    for (const Control* c : timed) apply_status(links_[size_t(link_index_.at(c->link))], c->action);
    for (const Control& c : controls_) {
        if (c.timed) continue;
        const Node& n = nodes_[size_t(node_index_.at(c.node))];
        if (n.kind != NodeKind::Tank) {
            note("control at line " + std::to_string(c.line) +
                 " on the pressure of junction " + n.id + " not evaluated for a single time");
            continue;
        }
        if (hours > 0)
            note("control at line " + std::to_string(c.line) + " evaluated on tank " + n.id +
                 "'s initial level, not its level at hour " + fmt(hours));
        // The peer's level tests include the level itself.
        if (c.above ? n.init >= c.level - 1e-6 : n.init <= c.level + 1e-6)
            apply_status(links_[size_t(link_index_.at(c.link))], c.action);
    }
}

bool Importer::pump_points(Link& l, double scale, double head[3], double flow[3]) {
    auto it = curves_.find(l.curve);
    if (it == curves_.end() || it->second.empty()) {
        refuse("PUMPS", l.line, l.id, "curve " + l.curve + " not found");
        return false;
    }
    std::vector<std::pair<double, double>> pts = it->second;
    double q[3], h[3];
    if (pts.size() == 1) {
        // The peer's own curve for a single design point.
        q[0] = 0, h[0] = pts[0].second * 4.0 / 3.0;
        q[1] = pts[0].first, h[1] = pts[0].second;
        q[2] = 2.0 * pts[0].first, h[2] = 0;
    } else if (pts.size() == 3 && pts[0].first == 0) {
        for (int k = 0; k < 3; ++k) q[k] = pts[size_t(k)].first, h[k] = pts[size_t(k)].second;
    } else {
        // A multi-point curve, which the peer interpolates linearly: the
        // head at zero flow from its first segment, then the two further
        // points whose fitted curve strays least from all of them.
        double h0 = pts[0].second;
        if (pts.size() > 1 && pts[0].first > 0)
            h0 = pts[0].second - (pts[1].second - pts[0].second) / (pts[1].first - pts[0].first) * pts[0].first;
        double best = 1e30;
        for (size_t a = 0; a < pts.size(); ++a)
            for (size_t b = a + 1; b < pts.size(); ++b) {
                double qa = pts[a].first, ha = pts[a].second, qb = pts[b].first, hb = pts[b].second;
                if (!(qa > 0 && qb > qa && h0 > ha && ha > hb)) continue;
                double n = std::log((h0 - hb) / (h0 - ha)) / std::log(qb / qa);
                double c = (h0 - ha) / std::pow(qa, n);
                double worst = 0;
                for (const auto& [pq, ph] : pts) worst = std::max(worst, std::fabs(h0 - c * std::pow(pq, n) - ph));
                if (worst < best) {
                    best = worst;
                    q[0] = 0, h[0] = h0, q[1] = qa, h[1] = ha, q[2] = qb, h[2] = hb;
                }
            }
        if (best >= 1e30) {
            refuse("CURVES", 0, l.curve, "pump curve of pump " + l.id + " cannot be fitted by three points");
            return false;
        }
        if (!approximate("CURVES", 0, l.curve,
                         "pump " + l.id + ": curve of " + std::to_string(pts.size()) +
                             " points fitted by three, largest head error " + fmt(best)))
            return false;
    }
    if (!(h[0] > h[1] && h[1] > h[2] && q[1] > 0 && q[2] > q[1])) {
        refuse("CURVES", 0, l.curve, "pump " + l.id + ": heads must fall and flows rise");
        return false;
    }
    double s = l.speed;
    for (int k = 0; k < 3; ++k) {
        head[k] = h[k] * s * s;
        flow[k] = q[k] * s * scale;
    }
    return true;
}

void Importer::build_pump(Link& l, Pipe& p) {
    p.card.length = short_length();
    p.card.diameter = std::max(widest_at(l.from), widest_at(l.to));
    p.card.roughness = short_roughness();
    bool closed = l.status == "CLOSED" || l.speed == 0;
    p.card.type_code = closed ? 2 : 0;
    if (l.speed != 1 && !closed) note("pump " + l.id + ": speed " + fmt(l.speed) + " scales its curve");
    if (l.power_pump) {
        p.card.pump_field = l.power * (l.speed == 0 ? 1 : l.speed * l.speed * l.speed);
        return;
    }
    double speed = l.speed;
    if (closed) l.speed = 1;
    if (pump_points(l, flow_scale_, p.card.head, p.card.flow)) {
        p.card.pump_field = -1;
        // The pump record holds heads to two decimals: a nearly flat curve
        // must still fall from point to point as written.
        double* h = p.card.head;
        double written[3];
        for (int k = 0; k < 3; ++k) written[k] = std::round(h[k] * 100) / 100;
        if (!(written[0] > written[1] && written[1] > written[2]) &&
            approximate("CURVES", 0, l.curve, "pump " + l.id + ": heads of a nearly flat curve spread 0.01 apart")) {
            h[0] = written[0];
            h[1] = std::min(written[1], h[0] - 0.01);
            h[2] = std::min(written[2], h[1] - 0.01);
        }
    }
    l.speed = speed;
}

// One INP link: a pipe from its first end to its second, where a reservoir
// or tank end is a fixed grade end. A link between two fixed grade nodes
// gets a junction of its own and a short pipe to the second node.
void Importer::build_link(Link& l) {
    Pipe p;
    p.kind = l.kind == LinkKind::Pipe ? "pipe" : l.kind == LinkKind::Pump ? "pump" : "valve";
    p.id = l.id;
    auto fold = folds_.find(l.id);
    const Fold* f = fold == folds_.end() ? nullptr : &fold->second;
    const Node& a = nodes_[size_t(node_index_.at(f && f->at_from ? f->other : l.from))];
    const Node& b = nodes_[size_t(node_index_.at(f && !f->at_from ? f->other : l.to))];
    // A folded PRV holds the grade of the junction between valve and pipe.
    const Node& downstream = f ? nodes_[size_t(node_index_.at(f->junction))] : b;
    bool fixed_a = a.kind != NodeKind::Junction && !tank_is_variable(a.id);
    bool fixed_b = b.kind != NodeKind::Junction && !tank_is_variable(b.id);
    auto end_of = [&](const Node& n, bool fixed) { return fixed ? -1 : tank_is_variable(n.id) ? tank_junction_.at(n.id) : junction_of(n.id); };

    bool prv = l.kind == LinkKind::Valve && l.valve_type == "PRV" && l.status == "ACTIVE";
    int e1 = end_of(a, fixed_a), e2 = end_of(b, fixed_b);
    if (prv && e1 < 0) {
        // The PRV's upstream side needs a junction: reservoir -> junction -> PRV.
        int j = add_junction("", "junction", b.elevation, -1);
        Pipe feed;
        feed.made = "joins " + std::string(a.kind == NodeKind::Tank ? "tank " : "reservoir ") + a.id + " to PRV " + l.id;
        feed.card.length = short_length();
        feed.card.diameter = l.diameter;
        feed.card.roughness = short_roughness();
        feed.card.fixed_grade = fixed_grade_of(a);
        feed.end2 = j;
        add_pipe(feed);
        e1 = j;
    }
    if (prv && e2 < 0) {
        refuse(l.section, l.line, l.id, "a PRV that feeds a reservoir or tank directly");
        return;
    }
    int extra_end = -1;
    double extra_grade = 0;
    if (e1 < 0 && e2 < 0) {
        // Two fixed grade ends: the link ends at a new junction, and a
        // short pipe joins that to the second node.
        extra_end = add_junction("", "junction", std::min(a.elevation, b.elevation), -1);
        extra_grade = fixed_grade_of(b);
        e2 = extra_end;
    }
    p.end1 = e1;
    p.end2 = e2;
    p.card.fixed_grade = e1 < 0 ? fixed_grade_of(a) : e2 < 0 ? fixed_grade_of(b) : 0;

    if (l.kind == LinkKind::Pipe) {
        p.card.length = l.length;
        p.card.diameter = l.diameter;
        p.card.roughness = l.roughness;
        p.card.minor_k = l.minor;
        p.card.type_code = l.status == "CLOSED" ? 2 : l.status == "CV" ? 1 : 0;
    } else if (l.kind == LinkKind::Pump) {
        build_pump(l, p);
    } else {
        p.card.length = short_length();
        p.card.diameter = l.diameter;
        p.card.roughness = short_roughness();
        p.card.minor_k = l.minor;
        if (l.status == "CLOSED") {
            p.card.type_code = 2;
        } else if (l.status == "OPEN") {
            // fully open: the valve's own minor loss only
        } else if (l.valve_type == "PRV") {
            double setting_head = head_of_pressure(l.setting);
            p.prv = true;
            p.prv_grade = downstream.elevation + setting_head;
            note("PRV " + l.id + " acts as a fixed grade of " + fmt(p.prv_grade) +
                 " at its downstream side whenever it passes flow (HYDRAN's PRV never opens fully)");
        } else if (l.valve_type == "TCV") {
            p.card.minor_k += l.setting;
        } else if (approximate("VALVES", l.line, l.id, l.valve_type + " written as an open pipe")) {
        }
        // The peer's open valve loses only its minor loss: the short pipe is
        // as wide as the widest pipe at its ends, its loss coefficient
        // scaled to give the valve's loss at the same flow.
        double wide = std::max({l.diameter, widest_at(l.from), widest_at(l.to)});
        if (l.diameter > 0 && wide > l.diameter) {
            double r = wide / l.diameter;
            p.card.minor_k *= r * r * r * r;
            p.card.diameter = wide;
        }
    }
    if (f) {
        // The pipe's own data; the pump or valve stays on it.
        const Link& q = links_[size_t(f->pipe_link)];
        p.card.length = q.length;
        p.card.diameter = q.diameter;
        p.card.roughness = q.roughness;
        p.card.minor_k = q.minor + (l.kind == LinkKind::Valve ? l.minor : 0);
    }
    pipe_of_link_[l.id] = add_pipe(p);
    if (f) pipe_of_link_[links_[size_t(f->pipe_link)].id] = pipe_of_link_[l.id];
    if (extra_end >= 0) {
        Pipe tail;
        tail.made = "joins link " + l.id + " to " + b.id;
        tail.end1 = extra_end;
        tail.card.length = short_length();
        tail.card.diameter = p.card.diameter;
        tail.card.roughness = short_roughness();
        tail.card.fixed_grade = extra_grade;
        add_pipe(tail);
    }
}

// EPS tanks: a tank joined by one plain pipe has that pipe as its tank
// pipe; any other tank gets a junction of its own at its bottom and a short
// connecting pipe, which carries the tank record.
void Importer::build_tanks() {
    if (!opt_.eps) return;
    for (size_t n = 0; n < nodes_.size(); ++n) {
        const Node& t = nodes_[n];
        if (t.kind != NodeKind::Tank) continue;
        if (!t.volume_curve.empty() &&
            !approximate("TANKS", t.line, t.id, "volume curve " + t.volume_curve + " replaced by the cylinder of the tank's diameter"))
            continue;
        variable_tanks_.insert(t.id);
        int j = add_junction(t.id, "tank", t.elevation, int(n));
        Pipe c;
        c.made = "connects tank " + t.id;
        c.card.length = short_length();
        c.card.diameter = widest_at(t.id);
        c.card.roughness = short_roughness();
        c.card.fixed_grade = fixed_grade_of(t);
        c.end2 = j;
        tank_junction_[t.id] = j;
        tank_pipe_[t.id] = add_pipe(c);
    }
}

void Importer::find_folds() {
    std::map<std::string, std::vector<int>> at;
    for (size_t k = 0; k < links_.size(); ++k) {
        at[links_[k].from].push_back(int(k));
        at[links_[k].to].push_back(int(k));
    }
    std::set<std::string> controlled;
    for (const Control& c : controls_)
        if (!c.timed) controlled.insert(c.node);
    std::set<std::string> used;
    for (size_t k = 0; k < links_.size(); ++k) {
        const Link& l = links_[k];
        bool pump = l.kind == LinkKind::Pump;
        bool prv = l.kind == LinkKind::Valve && l.valve_type == "PRV" && l.status == "ACTIVE";
        if (!pump && !prv) continue;
        for (bool at_from : {false, true}) {
            if (prv && at_from) break;
            const std::string& v = at_from ? l.from : l.to;
            const Node& n = nodes_[size_t(node_index_.at(v))];
            if (n.kind != NodeKind::Junction || controlled.count(v) || used.count(v)) continue;
            if (std::any_of(n.demands.begin(), n.demands.end(), [](const Demand& d) { return d.base != 0; })) continue;
            const std::vector<int>& links = at[v];
            if (links.size() != 2) continue;
            int other = links[0] == int(k) ? links[1] : links[0];
            const Link& p = links_[size_t(other)];
            if (p.kind != LinkKind::Pipe || p.status != "OPEN" || folded_pipes_.count(p.id)) continue;
            std::string w = p.from == v ? p.to : p.from;
            if (w == (at_from ? l.to : l.from)) continue;
            // A PRV's pipe must end at a junction: its line runs from the
            // valve's grade to the pipe's far end.
            if (prv && nodes_[size_t(node_index_.at(w))].kind != NodeKind::Junction) continue;
            folds_[l.id] = {other, v, w, at_from};
            folded_pipes_.insert(p.id);
            used.insert(v);
            note(std::string(pump ? "pump " : "PRV ") + l.id + " and pipe " + p.id + " joined at junction " + v +
                 " (no demand, nothing else there) written as one pipe");
            break;
        }
    }
}

void Importer::build_links() {
    build_tanks();
    find_folds();
    for (Link& l : links_)
        if (!folded_pipes_.count(l.id)) build_link(l);
    // A tank of one plain pipe: that pipe becomes the tank pipe and the
    // tank's own junction and connecting pipe go again.
    for (auto& [tank, pipe] : tank_pipe_) {
        std::vector<int> at;
        for (size_t k = 0; k < links_.size(); ++k)
            if (links_[k].from == tank || links_[k].to == tank) at.push_back(int(k));
        if (at.size() != 1 || links_[size_t(at[0])].kind != LinkKind::Pipe) continue;
        Pipe& p = pipes_[size_t(pipe_of_link_.at(links_[size_t(at[0])].id))];
        int j = tank_junction_.at(tank);
        int other = p.end1 == j ? p.end2 : p.end1;
        if (other < 0) continue;
        if (p.end1 == j) p.end1 = -1;
        else p.end2 = -1;
        p.card.fixed_grade = pipes_[size_t(pipe)].card.fixed_grade;
        pipes_[size_t(pipe)].dropped = true;
        junctions_[size_t(j)].dropped = true;
        tank_junction_[tank] = other;
        pipe = pipe_of_link_.at(links_[size_t(at[0])].id);
    }
}

// Junctions that no open pipe joins to a fixed grade node (HYDRAN's
// open-path check would stop the run) are left out with their pipes.
void Importer::drop_unfed_junctions() {
    std::vector<std::vector<int>> adjacent(junctions_.size());
    std::vector<int> frontier;
    std::vector<char> reached(junctions_.size(), 0);
    auto reach = [&](int j) {
        if (j >= 0 && !reached[size_t(j)]) {
            reached[size_t(j)] = 1;
            frontier.push_back(j);
        }
    };
    for (const Pipe& p : pipes_) {
        if (p.dropped || p.card.type_code >= 2) continue;
        if (p.prv) {
            reach(p.end2);
        } else if (p.end1 < 0 || p.end2 < 0) {
            reach(p.end1 < 0 ? p.end2 : p.end1);
        } else {
            adjacent[size_t(p.end1)].push_back(p.end2);
            adjacent[size_t(p.end2)].push_back(p.end1);
        }
    }
    while (!frontier.empty()) {
        int j = frontier.back();
        frontier.pop_back();
        for (int k : adjacent[size_t(j)]) reach(k);
    }
    std::vector<std::string> dropped;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        if (junctions_[j].dropped || reached[j]) continue;
        junctions_[j].dropped = true;
        dropped.push_back(junctions_[j].id.empty() ? "(added)" : junctions_[j].id);
    }
    if (dropped.empty()) return;
    std::string list;
    for (size_t k = 0; k < dropped.size() && k < 20; ++k) list += " " + dropped[k];
    if (dropped.size() > 20) list += " ...";
    note(std::to_string(dropped.size()) + " junctions that no open link joins to a reservoir or tank left out:" + list);
    for (Pipe& p : pipes_) {
        if (p.dropped) continue;
        bool gone = (p.end1 >= 0 && junctions_[size_t(p.end1)].dropped) ||
                    (p.end2 >= 0 && junctions_[size_t(p.end2)].dropped);
        if (!gone) continue;
        p.dropped = true;
        if (!p.id.empty()) note(p.kind + " " + p.id + " left out with its junctions");
    }
}

// The structural check counts pipes between junctions: parts of the
// network that meet only at fixed grade nodes or through PRVs are tied
// together by closed pipes.
void Importer::tie_components() {
    std::vector<int> parent(junctions_.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> find = [&](int x) { return parent[size_t(x)] == x ? x : parent[size_t(x)] = find(parent[size_t(x)]); };
    for (const Pipe& p : pipes_)
        if (!p.dropped && !p.prv && p.end1 >= 0 && p.end2 >= 0) parent[size_t(find(p.end1))] = find(p.end2);
    int first = -1;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        if (junctions_[j].dropped) continue;
        if (first < 0) {
            first = int(j);
            continue;
        }
        if (find(int(j)) == find(first)) continue;
        // Prefer tying across a PRV, between the valve's own junctions.
        int a = first, b = int(j);
        for (const Pipe& p : pipes_)
            if (!p.dropped && p.prv && ((find(p.end1) == find(first) && find(p.end2) == find(int(j))) ||
                                        (find(p.end2) == find(first) && find(p.end1) == find(int(j))))) {
                a = p.end1;
                b = p.end2;
                break;
            }
        Pipe tie;
        tie.made = "closed tie between parts of the network";
        tie.end1 = a;
        tie.end2 = b;
        tie.card.type_code = 2;
        tie.card.length = short_length();
        tie.card.diameter = si_ ? 100.0 : 4.0;
        tie.card.roughness = short_roughness();
        add_pipe(tie);
        parent[size_t(find(b))] = find(a);
    }
}

void Importer::build_switches() {
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> pairs;
    std::map<std::pair<std::string, std::string>, int> line_of;
    for (const Control& c : controls_) {
        if (c.timed) continue;
        std::string action = upper(c.action);
        if (action != "OPEN" && action != "CLOSED") {
            approximate("CONTROLS", c.line, c.link, "a setting control has no HYDRAN equivalent; left out");
            continue;
        }
        const Node& n = nodes_[size_t(node_index_.at(c.node))];
        double grade = n.kind == NodeKind::Tank ? n.elevation + c.level : n.elevation + head_of_pressure(c.level);
        pairs[{c.link, c.node}][action + (c.above ? " ABOVE" : " BELOW")] = grade;
        line_of[{c.link, c.node}] = c.line;
    }
    for (auto& [key, r] : pairs) {
        const auto& [link, node] = key;
        int line = line_of[key];
        int type = 0;
        double close = 0, reopen = 0;
        if (r.count("CLOSED ABOVE") && r.count("OPEN BELOW")) {
            type = 1, close = r["CLOSED ABOVE"], reopen = r["OPEN BELOW"];
        } else if (r.count("CLOSED BELOW") && r.count("OPEN ABOVE")) {
            type = 2, close = r["CLOSED BELOW"], reopen = r["OPEN ABOVE"];
        } else {
            approximate("CONTROLS", line, link, "a control on node " + node + " that is not an open/close pair; left out");
            continue;
        }
        auto p = pipe_of_link_.find(link);
        if (p == pipe_of_link_.end() || pipes_[size_t(p->second)].dropped) continue;
        int junction = -1;
        const Node& n = nodes_[size_t(node_index_.at(node))];
        if (n.kind == NodeKind::Tank && tank_junction_.count(node)) {
            junction = tank_junction_.at(node);
            if (junctions_[size_t(junction)].id != n.id)
                note("switch of link " + link + " reads tank " + node + "'s level at junction " +
                     junctions_[size_t(junction)].id + ", at the other end of its pipe");
        } else if (n.kind == NodeKind::Junction) {
            junction = junction_of(node);
        } else {
            approximate("CONTROLS", line, link, "a control on reservoir " + node + "; left out");
            continue;
        }
        CardSwitch s;
        s.pipe = p->second;
        s.junction = junction;
        s.type = type;
        // The first switching grade must suit the pipe's state at the start.
        bool starts_closed = pipes_[size_t(p->second)].card.type_code == 2;
        s.value1 = starts_closed ? reopen : close;
        s.value2 = starts_closed ? close : reopen;
        switches_.push_back(s);
    }
}

// EPS: demand patterns and time controls become change sets at the times
// where something changes.
void Importer::build_change_sets() {
    std::set<double> times;
    double end = duration_;
    for (double t = pattern_step_ - std::fmod(pattern_start_, pattern_step_); t < end - 1e-9; t += pattern_step_)
        if (t > 1e-9) times.insert(std::round(t * 1e4) / 1e4);
    std::vector<const Control*> timed;
    for (const Control& c : controls_)
        if (c.timed) {
            if (c.time > 1e-9 && c.time < end - 1e-9) times.insert(std::round(c.time * 1e4) / 1e4);
            timed.push_back(&c);
        }
    std::stable_sort(timed.begin(), timed.end(), [](auto a, auto b) { return a->time < b->time; });

    // Demands that follow one pattern P with P(0) > 0 and demands without
    // a varying pattern go by the demand factor (the latter as fixed
    // demands); any other mix by specific demand changes.
    std::set<std::string> varying;
    std::vector<int> constant;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        const Junction& jn = junctions_[j];
        if (jn.dropped || jn.node < 0 || nodes_[size_t(jn.node)].kind != NodeKind::Junction) continue;
        bool varies = false;
        for (const Demand& d : nodes_[size_t(jn.node)].demands) {
            if (d.base == 0) continue;
            std::string pat = d.pattern.empty() ? default_pattern() : d.pattern;
            auto it = patterns_.find(pat);
            if (it == patterns_.end()) continue;
            bool flat = std::all_of(it->second.begin(), it->second.end(), [&](double v) { return v == it->second[0]; });
            if (!flat) varying.insert(pat), varies = true;
        }
        if (!varies && jn.demand != 0) constant.push_back(int(j));
    }
    use_factor_ = varying.size() == 1 && pattern_value(*varying.begin(), 0) > 0 &&
                  constant.size() <= size_t(MAX_FIXED_DEMANDS);
    if (use_factor_) fixed_demands_ = constant;

    std::map<std::string, std::string> status;  // link id -> state as the data set leaves it
    for (const Link& l : links_) {
        auto it = pipe_of_link_.find(l.id);
        if (it != pipe_of_link_.end()) status[l.id] = pipes_[size_t(it->second)].card.type_code == 2 ? "CLOSED" : "OPEN";
    }
    size_t next_control = 0;
    while (next_control < timed.size() && timed[next_control]->time <= 1e-9) ++next_control;
    for (double t : times) {
        Change c;
        c.time = t;
        if (!varying.empty()) {
            if (use_factor_) {
                const std::string& pat = *varying.begin();
                c.factor = pattern_value(pat, t) / pattern_value(pat, 0);
                if (c.factor == 0) use_factor_ = false;
            }
            for (size_t j = 0; j < junctions_.size(); ++j) {
                const Junction& jn = junctions_[j];
                if (jn.dropped || jn.node < 0 || nodes_[size_t(jn.node)].kind != NodeKind::Junction) continue;
                double d = demand_at(nodes_[size_t(jn.node)], t);
                if (std::fabs(d - jn.demand) > 1e-9 * std::max(1.0, std::fabs(d))) c.demands[int(j)] = d;
            }
        }
        for (; next_control < timed.size() && timed[next_control]->time <= t + 1e-9; ++next_control) {
            const Control& ctl = *timed[next_control];
            std::string want = upper(ctl.action);
            if (want != "OPEN" && want != "CLOSED") {
                approximate("CONTROLS", ctl.line, ctl.link, "a setting control has no HYDRAN equivalent; left out");
                continue;
            }
            auto p = pipe_of_link_.find(ctl.link);
            if (p == pipe_of_link_.end() || pipes_[size_t(p->second)].dropped) continue;
            if (status[ctl.link] == want) continue;
            status[ctl.link] = want;
            auto& lines = c.lines;
            auto there = std::find(lines.begin(), lines.end(), p->second);
            if (there != lines.end()) lines.erase(there);  // toggled twice within the set
            else lines.push_back(p->second);
            if (want == "OPEN" && pipes_[size_t(p->second)].card.type_code != 0)
                note("link " + ctl.link + " reopened at hour " + fmt(t) +
                     " as an open line: a reopened line loses its check valve");
        }
        changes_.push_back(c);
    }
    if (!use_factor_)
        for (Change& c : changes_) c.factor = 1;
    else
        for (Change& c : changes_) c.demands.clear(), c.factor = std::max(c.factor, 0.001);
    if (!use_factor_ && !varying.empty())
        note("demand patterns carried by specific demand changes at each pattern step");
}

// Numbers: an INP id that is a number 1..1999, used once among the nodes
// (or the links), is kept; every other element gets the next free number.
void Importer::number_elements() {
    auto as_number = [](const std::string& id) {
        if (id.empty() || id.size() > 4 || id[0] == '0') return 0;
        for (char c : id)
            if (c < '0' || c > '9') return 0;
        int n = std::stoi(id);
        return n <= MAX_NUMBER ? n : 0;
    };
    std::map<int, int> node_uses, link_uses;
    for (const Junction& j : junctions_)
        if (!j.dropped) ++node_uses[as_number(j.id)];
    for (const Pipe& p : pipes_)
        if (!p.dropped) ++link_uses[as_number(p.id)];
    std::set<int> node_taken, link_taken;
    for (Junction& j : junctions_) {
        int n = as_number(j.id);
        if (!j.dropped && n > 0 && node_uses[n] == 1) j.number = n, node_taken.insert(n);
    }
    for (Pipe& p : pipes_) {
        int n = as_number(p.id);
        if (!p.dropped && n > 0 && link_uses[n] == 1) p.number = n, link_taken.insert(n);
    }
    int next = 1;
    for (Junction& j : junctions_) {
        if (j.dropped || j.number) continue;
        while (node_taken.count(next)) ++next;
        j.number = next++;
    }
    next = 1;
    for (Pipe& p : pipes_) {
        if (p.dropped || p.number) continue;
        while (link_taken.count(next)) ++next;
        p.number = next++;
    }
}

void Importer::check_capacities() {
    int pipes = 0, junctions = 0, fgn = 0, pumps = 0, prvs = 0, highest_node = 0, highest_pipe = 0;
    std::map<int, int> at;
    for (const Junction& j : junctions_)
        if (!j.dropped) ++junctions, highest_node = std::max(highest_node, j.number);
    for (const Pipe& p : pipes_) {
        if (p.dropped) continue;
        ++pipes;
        highest_pipe = std::max(highest_pipe, p.number);
        if (p.prv || p.end1 < 0 || p.end2 < 0) ++fgn;
        if (p.card.pump_field != 0) ++pumps;
        if (p.prv) ++prvs;
        if (p.end1 >= 0) ++at[p.end1];
        if (p.end2 >= 0) ++at[p.end2];
    }
    auto over = [&](const std::string& what, int count, int cap) {
        if (count > cap)
            refuse("", 0, "", std::to_string(count) + " " + what + " exceed HYDRAN's capacity of " + std::to_string(cap));
    };
    over("pipes", pipes, MAX_PIPES);
    over("junctions", junctions, MAX_JUNCTIONS);
    over("fixed grade nodes (fixed grade pipes and PRVs)", fgn, MAX_FGN);
    over("pumps", pumps, MAX_PUMPS);
    over("PRVs", prvs, MAX_PRVS);
    over("tanks", int(tank_pipe_.size()), MAX_TANKS);
    over("pressure switches", int(switches_.size()), MAX_SWITCHES);
    over("simulations (change sets + 1)", int(changes_.size()) + 1, MAX_SIMULATIONS);
    for (const Change& c : changes_) over("lines opened or closed at one time", int(c.lines.size()), MAX_LINE_CHANGES);
    if (highest_node > MAX_NUMBER) over("as the highest junction number", highest_node, MAX_NUMBER);
    if (highest_pipe > MAX_NUMBER) over("as the highest pipe number", highest_pipe, MAX_NUMBER);
    for (const auto& [j, n] : at)
        if (n > MAX_AT_JUNCTION)
            refuse("", 0, junctions_[size_t(j)].id,
                   std::to_string(n) + " pipes meet at this junction, more than HYDRAN's " + std::to_string(MAX_AT_JUNCTION));
    if (opt_.eps) {
        double periods = hydraulic_step_ > 0 ? duration_ / hydraulic_step_ : 1e9;
        if (periods > MAX_SIMULATIONS)
            refuse("TIMES", 0, "", fmt(periods) + " periods exceed HYDRAN's " + std::to_string(MAX_SIMULATIONS));
    }
    r_.counts.pipes = pipes;
    r_.counts.junctions = junctions;
    r_.counts.fixed_grade_nodes = fgn;
    r_.counts.pumps = pumps;
    r_.counts.tanks = int(tank_pipe_.size());
    int valves = 0;
    for (const Pipe& p : pipes_)
        if (!p.dropped && p.kind == "valve") ++valves;
    r_.counts.valves = valves;
}

std::string card_text(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 32 && c < 127) ? c : '?';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.substr(0, 80);
}

void Importer::fill_card_set(const std::string& source_name) {
    CardSet& s = r_.set;
    s.eps = opt_.eps;
    s.unit_code = unit_code_;
    s.max_trials = trials_;
    s.accuracy = accuracy_;
    s.specific_gravity = specific_gravity_;
    s.viscosity = viscosity_;
    for (size_t k = 0; k < 2 && k < inp_.title.size(); ++k) s.title[k] = card_text(inp_.title[k]);
    std::string mode = opt_.eps ? fmt(duration_) + "-HOUR EPS" : "TIME " + fmt(opt_.time) + " H";
    s.title[2] = card_text("Converted from " + source_name + " by hydran-convert: " + mode + ", " +
                           (viscosity_ > 0 ? "DARCY-WEISBACH" : "HAZEN-WILLIAMS"));

    bool zero_elevation = false;
    for (const Junction& j : junctions_) {
        if (j.dropped) continue;
        CardJunction c;
        c.number = j.number;
        c.demand = j.demand;
        // An elevation of exactly 0 would hide the junction's pressure.
        c.elevation = j.elevation != 0 ? j.elevation : 0.001;
        zero_elevation = zero_elevation || j.elevation == 0;
        s.junctions.push_back(c);
    }
    if (zero_elevation) note("junctions of elevation 0 written with 0.001 so that their pressures are reported");
    std::sort(s.junctions.begin(), s.junctions.end(), [](auto& a, auto& b) { return a.number < b.number; });
    auto number_of = [&](int end) { return end < 0 ? 0 : junctions_[size_t(end)].number; };
    std::vector<const Pipe*> order;
    for (const Pipe& p : pipes_)
        if (!p.dropped) order.push_back(&p);
    // Pipes with a fixed grade end go last, those with pumps first among
    // them: the first fixed grade pipe is the one the others are measured
    // against, and with a low-resistance tank pipe there the
    // single-precision solve of the town network leaves 0.2 GPM of
    // imbalance at the tank's junction.
    std::stable_partition(order.begin(), order.end(),
                          [](const Pipe* p) { return p->end1 >= 0 && p->end2 >= 0; });
    std::stable_partition(std::find_if(order.begin(), order.end(),
                                       [](const Pipe* p) { return p->end1 < 0 || p->end2 < 0; }),
                          order.end(), [](const Pipe* p) { return p->card.pump_field != 0; });
    for (const Pipe* p : order) {
        CardPipe c = p->card;
        c.node1 = number_of(p->end1);
        c.node2 = number_of(p->end2);
        c.number = p->number;
        s.pipes.push_back(c);
        if (p->prv) s.prvs.push_back({c.node1, c.number, p->prv_grade});
        if (!p->made.empty())
            note("pipe " + std::to_string(p->number) + " " + p->made + " (not in the INP file)");
    }
    for (const Junction& j : junctions_)
        if (!j.dropped && j.id.empty()) note("junction " + std::to_string(j.number) + " added by the converter");
    if (opt_.eps) {
        s.duration = duration_;
        s.period = hydraulic_step_;
        for (const auto& [tank, pipe] : tank_pipe_) {
            const Node& t = nodes_[size_t(node_index_.at(tank))];
            s.tanks.push_back({pipes_[size_t(pipe)].number, t.elevation + t.max, t.elevation + t.min, t.diameter});
        }
        for (int j : fixed_demands_) s.fixed_demands.push_back(junctions_[size_t(j)].number);
        std::sort(s.fixed_demands.begin(), s.fixed_demands.end());
        for (CardSwitch sw : switches_) {
            sw.pipe = pipes_[size_t(sw.pipe)].number;
            sw.junction = junctions_[size_t(sw.junction)].number;
            s.switches.push_back(sw);
        }
        for (const Change& c : changes_) {
            CardChangeSet cs;
            cs.time = c.time;
            cs.demand_factor = c.factor;
            for (const auto& [j, d] : c.demands) cs.demands.emplace_back(junctions_[size_t(j)].number, d);
            for (int p : c.lines) cs.lines.push_back(pipes_[size_t(p)].number);
            s.changes.push_back(cs);
        }
    }
    // The map: every INP element with its number and place.
    for (const Node& n : nodes_) {
        MapRow row{n.kind == NodeKind::Junction ? "junction" : n.kind == NodeKind::Tank ? "tank" : "reservoir",
                   0, n.id, n.x, n.y};
        auto j = junction_of_node_.find(n.id);
        if (j != junction_of_node_.end() && !junctions_[size_t(j->second)].dropped)
            row.number = junctions_[size_t(j->second)].number;
        if (tank_junction_.count(n.id)) {
            int tj = tank_junction_.at(n.id);
            if (junctions_[size_t(tj)].id == n.id) row.number = junctions_[size_t(tj)].number;
        }
        if (n.kind != NodeKind::Junction && row.number == 0) {
            // A fixed grade node: the number of the first pipe that ends at it.
            for (const Link& l : links_) {
                if (l.from != n.id && l.to != n.id) continue;
                auto p = pipe_of_link_.find(l.id);
                if (p != pipe_of_link_.end() && !pipes_[size_t(p->second)].dropped) {
                    row.number = pipes_[size_t(p->second)].number;
                    break;
                }
            }
        }
        if (n.kind == NodeKind::Junction && row.number == 0) continue;  // left out
        r_.map.push_back(row);
    }
    for (const Link& l : links_) {
        auto p = pipe_of_link_.find(l.id);
        if (p == pipe_of_link_.end() || pipes_[size_t(p->second)].dropped) continue;
        r_.map.push_back({l.kind == LinkKind::Pipe ? "pipe" : l.kind == LinkKind::Pump ? "pump" : "valve",
                          pipes_[size_t(p->second)].number, l.id, "", ""});
    }
}

void Importer::run(const std::string& source_name) {
    read_options();
    read_nodes();
    read_curves_and_patterns();
    read_links();
    read_status();
    read_controls();
    note_ignored_sections();
    if (!r_.refusals.empty()) return;
    if (!opt_.eps) apply_controls_at(opt_.time);
    else {
        for (const Control& c : controls_)
            if (c.timed && c.time <= 1e-9) apply_status(links_[size_t(link_index_.at(c.link))], c.action);
        if (duration_ <= 0) refuse("TIMES", 0, "", "the duration is 0: no extended period to simulate");
        for (const Node& n : nodes_)
            if (n.kind == NodeKind::Reservoir && !n.head_pattern.empty())
                approximate("RESERVOIRS", n.line, n.id, "head pattern ignored: the head stays at its value at time 0");
    }
    for (const Node& n : nodes_)
        if (!opt_.eps && n.kind == NodeKind::Tank && opt_.time > 0) {
            note("tanks held at their initial levels at hour " + fmt(opt_.time));
            break;
        }
    build_links();
    if (!r_.refusals.empty()) return;
    drop_unfed_junctions();
    tie_components();
    if (opt_.eps) {
        build_switches();
        build_change_sets();
    }
    number_elements();
    check_capacities();
    if (!r_.refusals.empty()) return;
    fill_card_set(source_name);
}

}  // namespace

void import_inp(const InpFile& inp, const std::string& source_name, const ImportOptions& options,
                ImportResult& result) {
    Importer(inp, options, result).run(source_name);
}

}  // namespace hydran::convert
