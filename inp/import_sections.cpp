// The section readers: the INP file's rows into the plain network of
// nodes, links, curves, patterns and controls, with the options that the
// building steps need. A value that is not a number refuses the network
// with its section and line.
#include <cctype>
#include <map>
#include <set>

#include "inp/import_steps.h"

namespace hydran::inp {

namespace {

constexpr double COARSEST_ACCURACY = 0.001;

// "pattern timestep" from the row's first two words.
std::string lower_words(const InpRow& row, size_t count) {
    std::string s;
    for (size_t k = 0; k < count && k < row.words.size(); ++k) {
        if (k) s += ' ';
        for (char c : row.words[k]) s += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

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
            approximate("OPTIONS", row.line, "", "pressure driven demands: every demand taken in full");
        else if (key == "EMITTER" && key2 == "EXPONENT") emitter_exponent_ = number(row, 2, "OPTIONS", 0.5);
        else if (key == "EMITTER" && key2 == "BACKFLOW" && row.words.size() > 2)
            emitter_backflow_ = upper(row.words[2]) != "NO";
        else if (key == "PRESSURE" && (key2 == "PSI" || key2 == "METERS" || key2 == "KPA" ||
                                         key2 == "BAR" || key2 == "FEET"))
            pressure_units_ = key2;
    }
    static const std::map<std::string, std::pair<int, double>> flows = {
        {"CFS", {0, 1.0}}, {"GPM", {1, 1.0}}, {"MGD", {2, 1.0}},
        {"IMGD", {1, 1e6 * 1.20095 / 1440.0}}, {"AFD", {1, 325851.4 / 1440.0}},
        {"CMS", {3, 86400.0}}, {"LPS", {3, 86.4}}, {"LPM", {3, 1.44}}, {"MLD", {3, 1000.0}}, {"CMH", {3, 24.0}},
        {"CMD", {3, 1.0}}};
    if (units == "SI") {
        // The peer reads the word SI as litres per second.
        note("flow units SI read as LPS, as the INP format's own solver reads them");
        units = "LPS";
    }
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
    // Both solvers stop on the same measure (the flow changes over the
    // flows), but the INP format's own solver goes on while link states
    // change and HYDRAN's stops at the first trial below it: at a coarse
    // accuracy (0.1 in some published networks) HYDRAN's flows stay far
    // from the solution the other solver reaches (on the peer suite's
    // exnet networks 4 % in the largest flows even at 0.005). The INP
    // format's own default is the coarsest taken.
    if (accuracy_ > COARSEST_ACCURACY) {
        note("accuracy " + fmt(accuracy_) + " tightened to " + fmt(COARSEST_ACCURACY) +
             ", the INP format's default: HYDRAN stops at the first trial below it");
        accuracy_ = COARSEST_ACCURACY;
    }
    if (trials_ > 99999) trials_ = 99999;
    if (trials_ < 1) trials_ = 200;

    read_times();
}

// The times that index the patterns and the periods: each must be a time,
// not negative, and (for the steps) above zero, so that no table is read
// outside its ends and no count of steps runs away.
void Importer::read_times() {
    for (const InpRow& row : inp_.rows("TIMES")) {
        std::string key = upper(row.words[0]) + (row.words.size() > 1 ? " " + upper(row.words[1]) : "");
        double* target = nullptr;
        size_t at = 2;
        bool step = false;
        if (key == "DURATION" || upper(row.words[0]) == "DURATION") target = &duration_, at = 1;
        else if (key == "HYDRAULIC TIMESTEP") target = &hydraulic_step_, step = true;
        else if (key == "PATTERN TIMESTEP") target = &pattern_step_, step = true;
        else if (key == "PATTERN START") target = &pattern_start_;
        if (!target) continue;
        double h = 0;
        std::string what = at == 1 ? "duration" : lower_words(row, at);
        std::string text = at < row.words.size() ? row.words[at] : "";
        if (!parse_hours(row.words, at, h))
            refuse("TIMES", row.line, "", what + " '" + text + "' is not a time");
        else if (h < 0 || (step && h <= 0))
            refuse("TIMES", row.line, "", what + " " + text + (step ? " is not above 0" : " is negative"));
        else if (h > MAX_HOURS)
            refuse("TIMES", row.line, "", what + " " + text + " is beyond " + fmt(MAX_HOURS) + " hours");
        else
            *target = h;
    }
}

void Importer::read_nodes() {
    const std::size_t nodes = inp_.rows("JUNCTIONS").size() + inp_.rows("RESERVOIRS").size() + inp_.rows("TANKS").size();
    nodes_.reserve(nodes);
    node_index_.reserve(nodes);
    for (const InpRow& row : inp_.rows("JUNCTIONS")) {
        Node n = start_node(row, NodeKind::Junction, "JUNCTIONS");
        double base = number(row, 2, "JUNCTIONS");
        n.demands.push_back({base, row.words.size() > 3 ? row.words[3] : ""});
        add_node(std::move(n), "JUNCTIONS");
    }
    for (const InpRow& row : inp_.rows("RESERVOIRS")) {
        Node n = start_node(row, NodeKind::Reservoir, "RESERVOIRS");
        if (row.words.size() > 2) n.head_pattern = row.words[2];
        add_node(std::move(n), "RESERVOIRS");
    }
    for (const InpRow& row : inp_.rows("TANKS")) {
        Node n = start_node(row, NodeKind::Tank, "TANKS");
        n.init = number(row, 2, "TANKS");
        n.min = number(row, 3, "TANKS");
        n.max = number(row, 4, "TANKS");
        n.diameter = number(row, 5, "TANKS");
        if (row.words.size() > 7 && row.words[7] != "*") n.volume_curve = row.words[7];
        add_node(std::move(n), "TANKS");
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

void Importer::add_node(Node n, const std::string& section) {
    if (node_index_.count(n.id)) {
        refuse(section, n.line, n.id, "node id used twice");
        return;
    }
    node_index_[n.id] = int(nodes_.size());
    nodes_.push_back(std::move(n));
}

// The id, where the node stands and its elevation: common to every kind.
Node Importer::start_node(const InpRow& row, NodeKind kind, const char* section) {
    Node n;
    n.id = row.words[0];
    n.line = row.line;
    n.kind = kind;
    n.elevation = number(row, 1, section);
    return n;
}

void Importer::read_links() {
    const std::size_t links = inp_.rows("PIPES").size() + inp_.rows("PUMPS").size() + inp_.rows("VALVES").size();
    links_.reserve(links);
    link_index_.reserve(links);
    read_pipes();
    read_pumps();
    read_valves();
    for (const InpRow& row : inp_.rows("VERTICES")) (void)row;  // drawn straight
}

void Importer::add_link(Link l) {
    if (link_index_.count(l.id)) {
        refuse(l.section, l.line, l.id, "link id used twice");
        return;
    }
    for (auto [end, index] : {std::pair{&l.from, &l.from_node}, std::pair{&l.to, &l.to_node}}) {
        auto it = node_index_.find(*end);
        if (it == node_index_.end()) refuse(l.section, l.line, l.id, "end " + *end + " is no node");
        else *index = it->second;
    }
    if (l.from == l.to) refuse(l.section, l.line, l.id, "both ends at node " + l.from);
    link_index_[l.id] = int(links_.size());
    links_.push_back(std::move(l));
}

// The id, the ends and where the link stands: common to every kind. A row
// with fewer than `fields` words is refused.
bool Importer::start_link(const InpRow& row, const char* section, LinkKind kind,
                          std::size_t fields, Link& l) {
    if (row.words.size() < fields) {
        refuse(section, row.line, row.words[0], "too few fields");
        return false;
    }
    l.id = row.words[0];
    l.section = section;
    l.kind = kind;
    l.line = row.line;
    l.from = row.words[1];
    l.to = row.words[2];
    return true;
}

void Importer::read_pipes() {
    for (const InpRow& row : inp_.rows("PIPES")) {
        Link l;
        if (!start_link(row, "PIPES", LinkKind::Pipe, 6, l)) continue;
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
        // As the INP format's own solver requires; a Darcy-Weisbach
        // roughness of 0 is a smooth pipe.
        if (l.length <= 0) refuse("PIPES", row.line, l.id, "length " + row.words[3] + " is not above 0");
        if (l.diameter <= 0) refuse("PIPES", row.line, l.id, "diameter " + row.words[4] + " is not above 0");
        if (l.roughness < 0 || (l.roughness == 0 && viscosity_ == 0))
            refuse("PIPES", row.line, l.id, "roughness " + row.words[5] + (l.roughness < 0 ? " is negative" : " is not above 0"));
        add_link(std::move(l));
    }
}

void Importer::read_pumps() {
    for (const InpRow& row : inp_.rows("PUMPS")) {
        Link l;
        if (!start_link(row, "PUMPS", LinkKind::Pump, 3, l)) continue;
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
                l.speed_pattern = row.words[k + 1];
            }
        }
        if (!described) refuse("PUMPS", row.line, l.id, "neither HEAD nor POWER");
        add_link(std::move(l));
    }
}

void Importer::read_valves() {
    for (const InpRow& row : inp_.rows("VALVES")) {
        Link l;
        if (!start_link(row, "VALVES", LinkKind::Valve, 6, l)) continue;
        l.diameter = number(row, 3, "VALVES");
        l.valve_type = upper(row.words[4]);
        l.status = "ACTIVE";
        if (l.valve_type == "GPV") l.curve = row.words[5];
        else l.setting = number(row, 5, "VALVES");
        l.minor = number(row, 6, "VALVES");
        if (l.diameter <= 0) refuse("VALVES", row.line, l.id, "diameter " + row.words[3] + " is not above 0");
        add_link(std::move(l));
    }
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

// A section the converter does not know may hold what the network needs (a
// misspelled [CONTROL] holds its controls): refused when it has data, noted
// when it holds only comments.
void Importer::check_section_names() {
    static const std::set<std::string> known = {
        "TITLE",    "JUNCTIONS", "RESERVOIRS", "TANKS",  "PIPES",    "PUMPS",       "VALVES",
        "EMITTERS", "CURVES",    "PATTERNS",   "ENERGY", "STATUS",   "CONTROLS",    "RULES",
        "DEMANDS",  "QUALITY",   "REACTIONS",  "SOURCES", "MIXING",  "OPTIONS",     "TIMES",
        "REPORT",   "COORDINATES", "VERTICES", "LABELS", "BACKDROP", "TAGS",        "LEAKAGE",
        "END"};
    for (const auto& [name, line] : inp_.section_lines) {
        if (known.count(name)) continue;
        const std::vector<InpRow>& rows = inp_.rows(name);
        if (rows.empty())
            note("[" + name + "] at line " + std::to_string(line) + " is no INP section; it holds no data");
        else
            refuse(name, rows.front().line, "", "no INP section of that name (its data would be lost)");
    }
}

void Importer::note_ignored_sections() {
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

}  // namespace hydran::inp
