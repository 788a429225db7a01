// The section readers: the INP file's rows into the plain network of
// nodes, links, curves, patterns and controls, with the options that the
// building steps need. A value that is not a number refuses the network
// with its section and line.
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "inp/import_sections.h"
#include "inp/inp_rules.h"

namespace hydran::inp {

namespace {

// The largest accuracy read_options lets through: 0.01 in a file is run at 0.001, while 0.0005 is
// kept as given.
constexpr double COARSEST_ACCURACY = 0.001;

// "pattern timestep" from the row's first two words.
std::string lower_words(const InpRow& row, size_t count) {
    // Used for the wording of refusals. The loop also ends at the row's last word, so a row of one
    // word gives that word alone. The cast is needed because tolower is undefined for a negative
    // char, which a letter outside ASCII can be.
    std::string s;
    for (size_t k = 0; k < count && k < row.words.size(); ++k) {
        if (k) s += ' ';
        for (char c : row.words[k]) s += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The times that index the patterns, the periods and the rule moments:
// each must be a time, not negative, and (for the steps) above zero, so
// that no table is read outside its ends and no count of steps runs away.
// The clock at the start is an hour of the day.
void read_times(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("TIMES")) {
        std::string key = upper(row.words[0]) + (row.words.size() > 1 ? " " + upper(row.words[1]) : "");
        double* target = nullptr;
        // Index of the value's first word: 2 after a key of two words, 1 after DURATION.
        size_t at = 2;
        bool step = false;
        // For "DURATION 24" the joined key is "DURATION 24", so the first word is tested by
        // itself. It must match here because the value's place differs from that of the other
        // keys.
        if (key == "DURATION" || upper(row.words[0]) == "DURATION") target = &net.options.duration, at = 1;
        else if (key == "HYDRAULIC TIMESTEP") target = &net.options.hydraulic_step, step = true;
        else if (key == "PATTERN TIMESTEP") target = &net.options.pattern_step, step = true;
        else if (key == "PATTERN START") target = &net.options.pattern_start;
        else if (key == "RULE TIMESTEP") target = &net.options.rule_step, step = true;
        else if (key == "START CLOCKTIME") target = &net.options.start_clock;
        // Rows with any other key are passed over without a message.
        if (!target) continue;
        double h = 0;
        std::string what = at == 1 ? "duration" : lower_words(row, at);
        std::string text = at < row.words.size() ? row.words[at] : "";
        // The parse comes first, since h means nothing until it succeeds. A refused value leaves
        // the option as it was, and the loop goes on, so one run logs the bad rows together.
        // HYDRAULIC TIMESTEP 0 is refused as a step, PATTERN START 0 is accepted, and a START
        // CLOCKTIME of 30 hours is stored as 6.
        if (!parse_hours(row.words, at, h))
            log.refuse("TIMES", row.line, "", what + " '" + text + "' is not a time");
        else if (h < 0 || (step && h <= 0))
            log.refuse("TIMES", row.line, "", what + " " + text + (step ? " is not above 0" : " is negative"));
        else if (h > MAX_HOURS)
            log.refuse("TIMES", row.line, "", what + " " + text + " is beyond " + fmt(MAX_HOURS) + " hours");
        else
            *target = target == &net.options.start_clock ? std::fmod(h, 24.0) : h;
    }
}

void read_options(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    // These two and the relative viscosity are gathered first and resolved after the loop, because
    // they depend on each other and the rows may come in any order: the viscosity needs both the
    // head loss law and the unit system.
    std::string units = "GPM", headloss = "H-W";
    double relative_viscosity = 1;
    for (const InpRow& row : inp.rows("OPTIONS")) {
        // Option names have one or two words, so the value is word 1 or word 2 and the index given
        // to log.number must match the name. The rows that start with PRESSURE, DEMAND or EMITTER
        // are told apart by their second word. A name that matches no branch is passed over
        // silently, and a repeated option takes its last row.
        std::string key = upper(row.words[0]);
        std::string key2 = row.words.size() > 1 ? upper(row.words[1]) : "";
        if (key == "UNITS" && row.words.size() > 1) units = key2;
        else if (key == "HEADLOSS" && row.words.size() > 1) headloss = key2;
        else if (key == "SPECIFIC") net.options.specific_gravity = log.number(row, 2, "OPTIONS", 1);
        else if (key == "VISCOSITY") relative_viscosity = log.number(row, 1, "OPTIONS", 1);
        else if (key == "TRIALS") net.options.trials = int(log.number(row, 1, "OPTIONS", 200));
        else if (key == "ACCURACY") net.options.accuracy = log.number(row, 1, "OPTIONS", 0.001);
        else if (key == "PATTERN" && row.words.size() > 1) net.options.default_pattern = row.words[1];
        else if (key == "DEMAND" && key2 == "MULTIPLIER") net.options.demand_multiplier = log.number(row, 2, "OPTIONS", 1);
        else if (key == "DEMAND" && key2 == "MODEL" && row.words.size() > 2)
            net.options.pressure_driven = upper(row.words[2]) == "PDA";
        else if (key == "MINIMUM" && key2 == "PRESSURE") net.options.minimum_pressure = log.number(row, 2, "OPTIONS", 0);
        else if (key == "REQUIRED" && key2 == "PRESSURE") net.options.required_pressure = log.number(row, 2, "OPTIONS", 0.1);
        else if (key == "PRESSURE" && key2 == "EXPONENT") net.options.pressure_exponent = log.number(row, 2, "OPTIONS", 0.5);
        else if (key == "EMITTER" && key2 == "EXPONENT") net.options.emitter_exponent = log.number(row, 2, "OPTIONS", 0.5);
        else if (key == "EMITTER" && key2 == "BACKFLOW" && row.words.size() > 2)
            net.options.emitter_backflow = upper(row.words[2]) != "NO";
        else if (key == "PRESSURE" && (key2 == "PSI" || key2 == "METERS" || key2 == "KPA" ||
                                         key2 == "BAR" || key2 == "FEET"))
            net.options.pressure_units = key2;
    }
    // Each unit gives the card set's unit code and the factor that brings a flow to that code's
    // unit. Codes 0 to 2 are CFS, GPM and MGD; all metric units share code 3 in cubic metres per
    // day, so 10 LPS becomes 864. IMGD and AFD are turned into GPM: 1 IMGD is about 834 GPM and 1
    // AFD about 226.3 GPM.
    static const std::map<std::string, std::pair<int, double>> flows = {
        {"CFS", {0, 1.0}}, {"GPM", {1, 1.0}}, {"MGD", {2, 1.0}},
        {"IMGD", {1, 1e6 * 1.20095 / 1440.0}}, {"AFD", {1, 325851.4 / 1440.0}},
        {"CMS", {3, 86400.0}}, {"LPS", {3, 86.4}}, {"LPM", {3, 1.44}}, {"MLD", {3, 1000.0}}, {"CMH", {3, 24.0}},
        {"CMD", {3, 1.0}}};
    // Must come before the lookup, as the table has no entry for SI.
    if (units == "SI") {
        // The peer reads the word SI as litres per second.
        log.note("flow units SI read as LPS, as the INP format's own solver reads them");
        units = "LPS";
    }
    auto it = flows.find(units);
    // After an unknown unit the code, the scale and the si flag keep their initial values, and
    // reading goes on so that later problems are logged too.
    if (it == flows.end()) {
        log.refuse("OPTIONS", 0, "", "flow units " + units + " unknown");
    } else {
        // The flag si is derived from the unit code and must be set before the viscosity below,
        // which picks its base value by it. The scale is applied later, where flows are used: the
        // rule conditions multiply demands and flows by it.
        net.options.unit_code = it->second.first;
        net.options.flow_scale = it->second.second;
        net.options.si = net.options.unit_code == 3;
        if (units == "IMGD" || units == "AFD") log.note("flows converted from " + units + " to GPM");
        else if (net.options.si && units != "CMD") log.note("flows converted from " + units + " to CMD");
    }
    // The VISCOSITY option is a multiple of the base value: 1.3 with metric units gives 1.3e-6.
    // Under H-W the viscosity is not assigned at all, and read_pipes relies on this when it
    // compares it with 0 to decide whether a roughness of 0 is allowed.
    if (headloss == "D-W") net.options.viscosity = (net.options.si ? 1.0e-6 : 1.1e-5) * relative_viscosity;
    else if (headloss != "H-W") log.refuse("OPTIONS", 0, "", "head loss law " + headloss + " has no HYDRAN equivalent");
    // Both solvers stop on the same measure (the flow changes over the
    // flows), but the INP format's own solver goes on while link states
    // change and HYDRAN's stops at the first trial below it: at a coarse
    // accuracy (0.1 in some published networks) HYDRAN's flows stay far
    // from the solution the other solver reaches (on the peer suite's
    // exnet networks 4 % in the largest flows even at 0.005). The INP
    // format's own default is the coarsest taken.
    if (net.options.accuracy > COARSEST_ACCURACY) {
        // Logged before the value is overwritten, so that the note shows the number the file gave.
        log.note("accuracy " + fmt(net.options.accuracy) + " tightened to " + fmt(COARSEST_ACCURACY) +
             ", the INP format's default: HYDRAN stops at the first trial below it");
        net.options.accuracy = COARSEST_ACCURACY;
    }
    if (net.options.trials > 99999) net.options.trials = 99999;
    // The conversion to int drops the fraction, so 0.5 trials becomes 0 and ends up at 200, as
    // does a negative count.
    if (net.options.trials < 1) net.options.trials = 200;
    // The law of pressure-driven demands divides by both.
    if (net.options.pressure_driven && !(net.options.pressure_exponent > 0))
        log.refuse("OPTIONS", 0, "", "a pressure exponent of " + fmt(net.options.pressure_exponent) + ": it must be positive");
    // Equal pressures are refused as well, since the divisor is their difference. Written as a
    // negated comparison, the test also refuses a NaN, for which every ordering is false.
    if (net.options.pressure_driven && !(net.options.required_pressure > net.options.minimum_pressure))
        log.refuse("OPTIONS", 0, "", "a required pressure of " + fmt(net.options.required_pressure) +
                                         " not above the minimum pressure " + fmt(net.options.minimum_pressure));

    read_times(inp, net, log);
}

// The id, where the node stands and its elevation: common to every kind.
Node start_node(ImportLog& log, const InpRow& row, NodeKind kind, const char* section) {
    Node n;
    n.id = row.words.view(0);
    n.line = row.line;
    n.kind = kind;
    // For a reservoir this word is its head, so the elevation field holds the fixed grade there.
    // The rule conditions on a reservoir's head and pressure build on that.
    n.elevation = log.number(row, 1, section);
    return n;
}

// The node's index, -1 when it is refused.
int add_node(InpNetwork& net, ImportLog& log, Node n, const std::string& section) {
    // Ids are unique across junctions, reservoirs and tanks together, because links, demands and
    // controls name a node by id alone. The first node with an id stays and the second is not
    // stored.
    if (net.node_index.count(n.id)) {
        log.refuse(section, n.line, n.id, "node id used twice");
        return -1;
    }
    const int index = int(net.nodes.size());
    // The index entry is made before the push, because the move leaves n.id without a value to
    // rely on. Nodes are appended and never removed or reordered here, so an index stays valid as
    // the key of head_patterns, volume_curves and the links' ends.
    net.node_index[n.id] = index;
    net.nodes.push_back(std::move(n));
    return index;
}

void read_nodes(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    // One count for all three kinds, which share one vector and one index. Duplicates are dropped,
    // so it is an upper bound.
    const std::size_t nodes = inp.rows("JUNCTIONS").size() + inp.rows("RESERVOIRS").size() + inp.rows("TANKS").size();
    net.nodes.reserve(nodes);
    net.node_index.reserve(nodes);
    // The order of these loops fixes the numbering: 3 junctions, 1 reservoir and 2 tanks take
    // indices 0 to 2, 3, and 4 to 5.
    for (const InpRow& row : inp.rows("JUNCTIONS")) {
        Node n = start_node(log, row, NodeKind::Junction, "JUNCTIONS");
        double base = log.number(row, 2, "JUNCTIONS");
        n.demands.push_back({base, row.words.size() > 3 ? row.words[3] : ""});
        add_node(net, log, std::move(n), "JUNCTIONS");
    }
    for (const InpRow& row : inp.rows("RESERVOIRS")) {
        Node n = start_node(log, row, NodeKind::Reservoir, "RESERVOIRS");
        const int index = add_node(net, log, std::move(n), "RESERVOIRS");
        // The head pattern is kept beside the node under its index, so it can be stored only after
        // add_node has accepted the node. The pattern's id is not looked up here, as the patterns
        // are read later.
        if (index >= 0 && row.words.size() > 2) net.head_patterns[index] = row.words[2];
    }
    for (const InpRow& row : inp.rows("TANKS")) {
        Node n = start_node(log, row, NodeKind::Tank, "TANKS");
        n.init = log.number(row, 2, "TANKS");
        n.min = log.number(row, 3, "TANKS");
        n.max = log.number(row, 4, "TANKS");
        n.diameter = log.number(row, 5, "TANKS");
        const int index = add_node(net, log, std::move(n), "TANKS");
        // A star in this place stands for no volume curve and must not be taken for a curve's id.
        if (index >= 0 && row.words.size() > 7 && row.words[7] != "*") net.volume_curves[index] = row.words[7];
    }
    // [DEMANDS] categories replace the [JUNCTIONS] demand of their junction.
    std::set<std::string> replaced;
    for (const InpRow& row : inp.rows("DEMANDS")) {
        auto it = net.node_index.find(row.words[0]);
        // A tank or reservoir is refused like an unknown id, since neither takes a demand.
        if (it == net.node_index.end() || net.nodes[it->second].kind != NodeKind::Junction) {
            log.refuse("DEMANDS", row.line, row.words[0], "not a junction");
            continue;
        }
        Node& n = net.nodes[it->second];
        // The insertion succeeds at a junction's first row only, so the list is cleared once and
        // later rows add to it. A junction with demand 5 and two rows of 2 and 3 ends with 2 and
        // 3, not with 5, 2 and 3.
        if (replaced.insert(n.id).second) n.demands.clear();
        n.demands.push_back({log.number(row, 1, "DEMANDS"), row.words.size() > 2 ? row.words[2] : ""});
    }
    for (const InpRow& row : inp.rows("COORDINATES")) {
        auto it = net.node_index.find(row.words[0]);
        // A position for an unknown node, or one without both numbers, is skipped rather than
        // refused. The two words are stored as written, without being parsed as numbers.
        if (it == net.node_index.end() || row.words.size() < 3) continue;
        net.nodes[it->second].x = row.words[1];
        net.nodes[it->second].y = row.words[2];
    }
}

// The link of `row` with its ends (the row's second and third words)
// found among the nodes; its index, -1 when it is refused.
int add_link(InpNetwork& net, ImportLog& log, Link l, const InpRow& row) {
    // Pipes, pumps and valves share one set of ids, because [STATUS], [CONTROLS] and [RULES] name
    // a link by id alone.
    if (net.link_index.count(l.id)) {
        log.refuse(l.section, l.line, l.id, "link id used twice");
        return -1;
    }
    // Words 1 and 2 must exist here. Each reader makes sure of that by calling start_link first
    // with at least 3 fields.
    const std::string_view from = row.words.view(1), to = row.words.view(2);
    // The pointers lead into the local l, so both ends must be resolved before it is moved into
    // the vector. An unknown end is refused but the link is still stored, which lets later rows
    // that name it find it instead of adding refusals of their own.
    for (auto [end, index] : {std::pair{from, &l.from_node}, std::pair{to, &l.to_node}}) {
        auto it = net.node_index.find(end);
        if (it == net.node_index.end()) log.refuse(l.section, l.line, l.id, "end " + std::string(end) + " is no node");
        else *index = it->second;
    }
    if (from == to) log.refuse(l.section, l.line, l.id, "both ends at node " + std::string(from));
    const int index = int(net.links.size());
    net.link_index[l.id] = index;
    net.links.push_back(std::move(l));
    return index;
}

// The id, the ends and where the link stands: common to every kind. A row
// with fewer than `fields` words is refused.
bool start_link(ImportLog& log, const InpRow& row, const char* section, LinkKind kind,
                          std::size_t fields, Link& l) {
    // The count includes the id. It protects the fixed word indices that the readers and add_link
    // use after this call.
    if (row.words.size() < fields) {
        log.refuse(section, row.line, row.words[0], "too few fields");
        return false;
    }
    l.id = row.words.view(0);
    l.section = section;
    l.kind = kind;
    l.line = row.line;
    return true;
}

void read_pipes(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("PIPES")) {
        Link l;
        if (!start_link(log, row, "PIPES", LinkKind::Pipe, 6, l)) continue;
        l.length = log.number(row, 3, "PIPES");
        l.diameter = log.number(row, 4, "PIPES");
        l.roughness = log.number(row, 5, "PIPES");
        // Word 6 may be the minor loss or already the status. In "... 130 CLOSED" it does not
        // parse as a number, so k stays 6 and the word is read as the status; in "... 130 0.5 CV"
        // the loss is 0.5 and k moves on to 7.
        size_t k = 6;
        double minor = 0;
        if (k < row.words.size() && parse_number(row.words.view(k), minor)) {
            l.minor = minor;
            ++k;
        }
        if (k < row.words.size()) l.status = upper(row.words[k]);
        if (l.status != "OPEN" && l.status != "CLOSED" && l.status != "CV")
            log.refuse("PIPES", row.line, l.id, "status " + l.status + " unknown");
        // As the INP format's own solver requires; a Darcy-Weisbach
        // roughness of 0 is a smooth pipe.
        if (l.length <= 0) log.refuse("PIPES", row.line, l.id, "length " + row.words[3] + " is not above 0");
        if (l.diameter <= 0) log.refuse("PIPES", row.line, l.id, "diameter " + row.words[4] + " is not above 0");
        // A Hazen-Williams coefficient of 0 would make the loss infinite, so 0 is refused there.
        // The test needs the viscosity already set by read_options.
        if (l.roughness < 0 || (l.roughness == 0 && net.options.viscosity == 0))
            log.refuse("PIPES", row.line, l.id, "roughness " + row.words[5] + (l.roughness < 0 ? " is negative" : " is not above 0"));
        // Called even when a value above was refused, so that a wrong end or a repeated id in the
        // same row is logged in the same run.
        add_link(net, log, std::move(l), row);
    }
}

void read_pumps(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("PUMPS")) {
        Link l;
        if (!start_link(log, row, "PUMPS", LinkKind::Pump, 3, l)) continue;
        bool described = false;
        std::string speed_pattern;
        // The rest of the row is pairs of keyword and value in any order. The bound k + 1 keeps
        // the value inside the row, so a keyword at the very end without a value is not read.
        for (size_t k = 3; k + 1 < row.words.size(); k += 2) {
            std::string key = upper(row.words[k]);
            if (key == "HEAD") {
                l.curve = row.words[k + 1];
                described = true;
            } else if (key == "POWER") {
                l.power_pump = true;
                l.power = log.number(row, k + 1, "PUMPS");
                described = true;
            } else if (key == "SPEED") {
                l.speed = log.number(row, k + 1, "PUMPS", 1);
            } else if (key == "PATTERN") {
                speed_pattern = row.words[k + 1];
            }
        }
        if (!described) log.refuse("PUMPS", row.line, l.id, "neither HEAD nor POWER");
        const int index = add_link(net, log, std::move(l), row);
        // Held in a local until here because the map is keyed by the link's index, which is known
        // only once add_link has accepted the pump.
        if (index >= 0 && !speed_pattern.empty()) net.speed_patterns[index] = speed_pattern;
    }
}

void read_valves(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("VALVES")) {
        Link l;
        // The six required words run up to the setting; the minor loss after them may be missing.
        if (!start_link(log, row, "VALVES", LinkKind::Valve, 6, l)) continue;
        l.diameter = log.number(row, 3, "VALVES");
        const std::string type = upper(row.words[4]);
        // The state a valve starts with. A [STATUS] row may replace it, as read_status runs after
        // the links are read.
        l.status = "ACTIVE";
        // Word 5 of a GPV is the id of its head loss curve. Reading it as a number would refuse a
        // valid valve.
        if (type == "GPV") l.curve = row.words[5];
        else l.setting = log.number(row, 5, "VALVES");
        l.minor = log.number(row, 6, "VALVES");
        if (l.diameter <= 0) log.refuse("VALVES", row.line, l.id, "diameter " + row.words[3] + " is not above 0");
        const int index = add_link(net, log, std::move(l), row);
        if (index >= 0) net.valve_types[index] = type;
    }
}

void read_links(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    const std::size_t links = inp.rows("PIPES").size() + inp.rows("PUMPS").size() + inp.rows("VALVES").size();
    net.links.reserve(links);
    net.link_index.reserve(links);
    // Pipes, then pumps, then valves take their indices in this order. The nodes must have been
    // read before, since add_link looks up both ends.
    read_pipes(inp, net, log);
    read_pumps(inp, net, log);
    read_valves(inp, net, log);
    for (const InpRow& row : inp.rows("VERTICES")) (void)row;  // drawn straight
}

void read_curves_and_patterns(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    // Rows with the same id add to the same curve or pattern in file order, so a pattern written
    // as two rows of 6 values has 12. A pattern falls back on 1, the multiplier that changes
    // nothing.
    for (const InpRow& row : inp.rows("CURVES"))
        net.curves[row.words[0]].emplace_back(log.number(row, 1, "CURVES"), log.number(row, 2, "CURVES"));
    for (const InpRow& row : inp.rows("PATTERNS"))
        for (size_t k = 1; k < row.words.size(); ++k)
            net.patterns[row.words[0]].push_back(log.number(row, k, "PATTERNS", 1));
}

void read_status(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("STATUS")) {
        auto it = net.link_index.find(row.words[0]);
        // A row without a status word is refused together with an unknown link, which also
        // protects the reading of word 1 below.
        if (it == net.link_index.end() || row.words.size() < 2) {
            log.refuse("STATUS", row.line, row.words[0], "not a link");
            continue;
        }
        apply_status(net.links[it->second], row.words[1]);
    }
}

void read_controls(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("CONTROLS")) {
        // An upper-case copy for comparing keywords. Ids are taken from the row itself, because
        // the indexes hold them as written.
        std::vector<std::string> w;
        for (const std::string& s : row.words) w.push_back(upper(s));
        Control c;
        c.line = row.line;
        // Six words is the shortest form, LINK id action AT TIME t. The length is tested first, so
        // the words after it are read only when they exist.
        bool ok = w.size() >= 6 && w[0] == "LINK" && net.link_index.count(row.words[1]);
        if (ok) {
            c.link = row.words[1];
            // The action stays text here. Whether it is a status, a speed or a valve setting is
            // decided later, when the rule records are built.
            c.action = row.words[2];
        }
        // A clock control goes to a list of its own, with its hour folded into one day: 26 becomes
        // 2. If the time does not parse, neither form below matches and the control is left out.
        if (ok && w[3] == "AT" && w[4] == "CLOCKTIME" && parse_hours(row.words, 5, c.time)) {
            c.time = std::fmod(c.time, 24.0);
            net.clock_controls.push_back(c);
            continue;
        }
        if (ok && w[3] == "AT" && w[4] == "TIME") {
            c.timed = parse_hours(row.words, 5, c.time);
            ok = c.timed;
        } else if (ok && w.size() >= 8 && w[3] == "IF" && w[4] == "NODE" &&
                   (w[6] == "ABOVE" || w[6] == "BELOW") && net.node_index.count(row.words[5])) {
            // The node is known to exist at this point, and build_setting_control depends on it:
            // it looks the node up with at(), which throws for a missing id.
            c.node = row.words[5];
            c.above = w[6] == "ABOVE";
            ok = parse_number(row.words[7], c.level);
        } else {
            ok = false;
        }
        if (!ok) {
            // The lambda joins the row's words as written, so that the user can recognise the
            // control in the log. This is logged as an approximation, not a refusal, and the
            // remaining controls are still read.
            log.approximate("CONTROLS", row.line, "", "control '" + [&] {
                std::string s;
                for (const std::string& x : row.words) s += (s.empty() ? "" : " ") + x;
                return s;
            }() + "' has no HYDRAN equivalent and is left out");
            continue;
        }
        net.controls.push_back(c);
    }
}

// A section the converter does not know may hold what the network needs (a
// misspelled [CONTROL] holds its controls): refused when it has data, noted
// when it holds only comments.
void check_section_names(const InpFile& inp, ImportLog& log) {
    // The list also holds sections that are not converted, such as LABELS or TAGS, so that they
    // are not refused as misspelled.
    static const std::set<std::string> known = {
        "TITLE",    "JUNCTIONS", "RESERVOIRS", "TANKS",  "PIPES",    "PUMPS",       "VALVES",
        "EMITTERS", "CURVES",    "PATTERNS",   "ENERGY", "STATUS",   "CONTROLS",    "RULES",
        "DEMANDS",  "QUALITY",   "REACTIONS",  "SOURCES", "MIXING",  "OPTIONS",     "TIMES",
        "REPORT",   "COORDINATES", "VERTICES", "LABELS", "BACKDROP", "TAGS",        "LEAKAGE",
        "END"};
    for (const auto& [name, line] : inp.section_lines) {
        if (known.count(name)) continue;
        const std::vector<InpRow>& rows = inp.rows(name);
        if (rows.empty())
            log.note("[" + name + "] at line " + std::to_string(line) + " is no INP section; it holds no data");
        else
            log.refuse(name, rows.front().line, "", "no INP section of that name (its data would be lost)");
    }
}

void note_ignored_sections(const InpFile& inp, ImportLog& log) {
    // One note stands for all four sections, hence the break at the first that has rows.
    for (const char* s : {"QUALITY", "SOURCES", "REACTIONS", "MIXING"})
        if (!inp.rows(s).empty()) {
            log.note("water quality data ignored");
            break;
        }
    // Rows that do not begin with PUMP, such as global prices, cause no note.
    for (const InpRow& row : inp.rows("ENERGY"))
        if (upper(row.words[0]) == "PUMP") {
            log.note("energy data ignored");
            break;
        }
}

void read_emitters(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    for (const InpRow& row : inp.rows("EMITTERS")) {
        auto it = net.node_index.find(row.words[0]);
        if (it == net.node_index.end()) {
            log.refuse("EMITTERS", row.line, row.words[0], "no such node");
            continue;
        }
        const double c = log.number(row, 1, "EMITTERS");
        Node& n = net.nodes[size_t(it->second)];
        // Tested before the node's kind, so a coefficient of 0 at a tank or reservoir passes
        // without a note.
        if (c == 0) continue;
        // A NaN fails both the test for 0 and the test for below 0, so the check for a finite
        // value is what stops it.
        if (c < 0 || !std::isfinite(c)) {
            log.refuse("EMITTERS", row.line, n.id, "an emitter coefficient below 0");
        } else if (n.kind != NodeKind::Junction) {
            // The peer reads emitters at junctions only and passes over the
            // others: left out here too, which is its solution.
            log.note("emitter at " + std::string(n.kind == NodeKind::Tank ? "tank " : "reservoir ") + n.id +
                     " left out, as EPANET leaves out an emitter that is not at a junction");
        } else {
            n.emitter = c;
            // Kept apart from the node's own line, since the coefficient comes from a different
            // section.
            n.emitter_line = row.line;
        }
    }
}

// [REPORT]'s Nodes and Links, the report's output selection (import_report.cpp).
void read_report_selection(const InpFile& inp, InpNetwork& net) {
    for (const InpRow& row : inp.rows("REPORT")) {
        if (row.words.empty()) continue;
        // NODE or NODES, LINK or LINKS, as the INP format's solver reads them.
        const std::string key = upper(row.words[0]);
        // rfind with position 0 tests whether the word starts with the prefix, which accepts the
        // singular and the plural alike.
        const bool nodes = key.rfind("NODE", 0) == 0, links = key.rfind("LINK", 0) == 0;
        if (!nodes && !links) continue;
        ReportList& list = nodes ? net.report_nodes : net.report_links;
        // Set even for NONE, which leaves the list given but empty. fill_output_selection then
        // reports no element of that kind, unlike a file without the row.
        list.given = true;
        for (size_t k = 1; k < row.words.size(); ++k) {
            const std::string word = upper(row.words[k]);
            // ALL outweighs any ids in the same list, because fill_output_selection looks at this
            // flag first. Ids are not checked here; unknown ones are noted there with the line
            // stored beside them.
            if (word == "ALL") list.all = true;
            else if (word != "NONE") list.ids.push_back({row.words[k], row.line});
        }
    }
}

}  // namespace

InpNetwork read_inp_network(const InpFile& inp, ImportLog& log) {
    InpNetwork net;
    check_section_names(inp, log);
    // The order below matters: pipes need the viscosity from the options and the nodes for their
    // ends, [STATUS] needs the links, controls need both nodes and links, and emitters need the
    // nodes. No step stops the sequence after a refusal, so the caller must look at the log before
    // it uses the network returned.
    read_options(inp, net, log);
    read_nodes(inp, net, log);
    read_curves_and_patterns(inp, net, log);
    read_links(inp, net, log);
    read_status(inp, net, log);
    read_controls(inp, net, log);
    read_rules(inp, net, log);
    read_emitters(inp, net, log);
    read_report_selection(inp, net);
    note_ignored_sections(inp, log);
    net.title = inp.title;
    return net;
}

}  // namespace hydran::inp
