// INP network -> card images. The network is first read into plain element
// lists (nodes and links by INP id), then each link becomes one or more
// HYDRAN pipes whose ends are junction indices or a fixed grade end, and
// numbers are given last, when it is known which elements remain. This file
// holds the run and its last steps: numbering, the capacity checks and the
// card set itself.
#include "inp/import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "inp/card_check.h"
#include "inp/import_steps.h"
#include "network/card_layouts.h"
#include "network/model.h"

namespace hydran::inp {

// INP ids up to this number are kept as the element's number (as they
// always were; a wider range would renumber existing conversions).
constexpr int KEPT_ID_MAX = 1999;

// The roughness of a smooth Darcy-Weisbach pipe: a pipe record's 0 means
// "as the previous pipe".
constexpr double SMOOTH = 1.0e-6;

std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

double Importer::fixed_grade_of(const Node& n) const {
    if (n.kind == NodeKind::Tank) return n.elevation + n.init;
    return reservoir_head_at(net_, n, opt_.eps ? 0.0 : opt_.time);
}

int Importer::add_junction(const std::string& id, const std::string& kind, double elevation,
                           int node) {
    Junction j;
    j.id = id;
    j.kind = kind;
    j.elevation = elevation;
    j.node = node;
    junctions_.push_back(j);
    return int(junctions_.size()) - 1;
}

int Importer::junction_of(int n) {
    if (junction_of_node_.empty()) junction_of_node_.assign(net_.nodes.size(), -1);
    if (junction_of_node_[size_t(n)] >= 0) return junction_of_node_[size_t(n)];
    const Node& node = net_.nodes[size_t(n)];
    int j = add_junction(node.id, node.kind == NodeKind::Tank ? "tank" : "junction", node.elevation, n);
    if (node.kind == NodeKind::Junction) junctions_[size_t(j)].demand = demand_at(net_, node, opt_.eps ? 0.0 : opt_.time);
    junction_of_node_[size_t(n)] = j;
    return j;
}

int Importer::pipe_of_link(const std::string& link_id) const {
    auto it = net_.link_index.find(link_id);
    return it == net_.link_index.end() || pipe_of_link_.empty() ? -1 : pipe_of_link_[size_t(it->second)];
}

// Numbers: an INP id that is a number 1..1999, used once among the nodes
// (or the links), is kept; every other element gets the next free number.
// The junctions of the INP file are numbered before those the converter
// adds (between two fixed grade nodes, or to feed a PRV from a reservoir),
// so that the INP's own junctions take the numbers 1, 2, 3 ... without a
// gap where an added junction happened to be made among them.
void Importer::number_elements() {
    auto as_number = [](const std::string& id) {
        if (id.empty() || id.size() > 4 || id[0] == '0') return 0;
        for (char c : id)
            if (c < '0' || c > '9') return 0;
        int n = std::stoi(id);
        return n <= KEPT_ID_MAX ? n : 0;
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
    for (bool added : {false, true})
        for (Junction& j : junctions_) {
            if (j.dropped || j.number || j.id.empty() != added) continue;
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

// The counts the summary line gives. A network has no capacity of its
// own: what a card set can hold is checked when one is written.
void Importer::count_elements() {
    ImportCounts& c = r_.counts;
    for (const Junction& j : junctions_)
        if (!j.dropped) ++c.junctions;
    for (const Pipe& p : pipes_) {
        if (p.dropped) continue;
        ++c.pipes;
        if (p.prv || p.end1 < 0 || p.end2 < 0) ++c.fixed_grade_nodes;
        if (p.card.pump_field != 0) ++c.pumps;
        if (p.kind == "valve") ++c.valves;
    }
    c.tanks = int(tank_pipe_.size());
}

std::string card_text(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 32 && c < 127) ? c : '?';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.substr(0, 80);
}

void Importer::fill_options(const std::string& source_name) {
    CardSet& s = r_.set;
    s.eps = opt_.eps;
    s.cut_off_goes_on = opt_.eps;
    s.inp_head_loss = true;
    s.unit_code = net_.options.unit_code;
    s.max_trials = net_.options.trials;
    s.accuracy = net_.options.accuracy;
    s.specific_gravity = net_.options.specific_gravity;
    s.viscosity = net_.options.viscosity;
    for (size_t k = 0; k < 2 && k < net_.title.size(); ++k) s.title[k] = card_text(net_.title[k]);
    std::string mode = opt_.eps ? fmt(net_.options.duration) + "-HOUR EPS" : "TIME " + fmt(opt_.time) + " H";
    s.title[2] = card_text("Converted from " + source_name + " by hydran-convert: " + mode + ", " +
                           (net_.options.viscosity > 0 ? "DARCY-WEISBACH" : "HAZEN-WILLIAMS"));
}

void Importer::fill_junctions() {
    CardSet& s = r_.set;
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
}

void Importer::fill_pipes() {
    CardSet& s = r_.set;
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
        if (c.roughness == 0) {
            // A roughness of 0 on a pipe record repeats the previous pipe's.
            c.roughness = SMOOTH;
            note("pipe " + std::to_string(p->number) + ": roughness 0 (a smooth pipe) written as " + fmt(SMOOTH) +
                 ", since a 0 takes the previous pipe's roughness");
        }
        c.node1 = number_of(p->end1);
        c.node2 = number_of(p->end2);
        c.number = p->number;
        s.pipes.push_back(c);
        if (p->prv) s.prvs.push_back({c.node1, c.number, p->prv_grade});
        if (p->valve.kind != 0) {
            s.valves.push_back(p->valve);
            s.valves.back().pipe = c.number;
        }
        if (!p->made.empty())
            note("pipe " + std::to_string(p->number) + " " + p->made + " (not in the INP file)");
    }
    for (const Junction& j : junctions_)
        if (!j.dropped && j.id.empty()) note("junction " + std::to_string(j.number) + " added by the converter");
}

// The full pipe record of pump link k's line at a new speed: its pump data
// at that speed, or, stopped, closed with the data it had.
CardPipe Importer::pump_line_at_speed(const CardSet& s, int k, double speed) {
    const int number = pipes_[size_t(pipe_of_link_[size_t(k)])].number;
    CardPipe line;
    for (const CardPipe& p : s.pipes)
        if (p.number == number) line = p;
    if (speed > 0) {
        line.type_code = 0;
        set_pump_data(net_.links[size_t(k)], speed, line, true);
    } else {
        line.type_code = 2;
    }
    return line;
}

void Importer::fill_eps() {
    if (!opt_.eps) return;
    CardSet& s = r_.set;
    s.duration = net_.options.duration;
    s.period = eps_period();
    for (const auto& [tank, pipe] : tank_pipe_) {
        const Node& t = net_.nodes[size_t(net_.node_index.at(tank))];
        s.tanks.push_back({pipes_[size_t(pipe)].number, t.elevation + t.max, t.elevation + t.min, t.diameter});
    }
    for (int j : fixed_demands_) s.fixed_demands.push_back(junctions_[size_t(j)].number);
    std::sort(s.fixed_demands.begin(), s.fixed_demands.end());
    std::set<int> watched_tank_junctions;
    for (const auto& [tank, j] : tank_junction_)
        if (level_watched(tank)) watched_tank_junctions.insert(j);
    for (CardSwitch sw : switches_) {
        // A switch on a tank's own junction acts when the level reaches
        // its grade, as the INP's level control does.
        if (watched_tank_junctions.count(sw.junction)) s.switch_timing = true;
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
        for (const auto& [p, grade] : c.grades) cs.grades.emplace_back(pipes_[size_t(p)].number, grade);
        for (const auto& [k, speed] : c.speeds) cs.full_pipes.push_back(pump_line_at_speed(s, int(k), speed));
        s.changes.push_back(cs);
    }
}

// The number an INP node has in the data set: its junction's, or for a
// fixed grade node the number of the first pipe that ends at it (from
// `first_pipe_at`); 0 when it was left out.
int Importer::map_number_of(std::size_t node, const std::vector<int>& first_pipe_at) const {
    const Node& n = net_.nodes[node];
    int number = 0;
    const int j = junction_of_node_.empty() ? -1 : junction_of_node_[node];
    if (j >= 0 && !junctions_[size_t(j)].dropped) number = junctions_[size_t(j)].number;
    if (tank_junction_.count(n.id)) {
        int tj = tank_junction_.at(n.id);
        if (junctions_[size_t(tj)].id == n.id) number = junctions_[size_t(tj)].number;
    }
    if (n.kind != NodeKind::Junction && number == 0) number = first_pipe_at[node];
    return number;
}

// The map: every INP element with its number and place.
void Importer::fill_map() {
    // The number of the first link, in INP order, that ends at each node
    // and was kept: one pass over the links, however many reservoirs and
    // tanks there are.
    std::vector<int> first_pipe_at(net_.nodes.size(), 0);
    auto kept_pipe = [&](std::size_t link) {
        const int p = pipe_of_link_[link];
        return p >= 0 && !pipes_[size_t(p)].dropped ? p : -1;
    };
    for (std::size_t k = 0; k < net_.links.size(); ++k) {
        const int p = kept_pipe(k);
        if (p < 0) continue;
        for (int end : {net_.links[k].from_node, net_.links[k].to_node})
            if (first_pipe_at[size_t(end)] == 0) first_pipe_at[size_t(end)] = pipes_[size_t(p)].number;
    }
    r_.map.reserve(net_.nodes.size() + net_.links.size());
    for (std::size_t k = 0; k < net_.nodes.size(); ++k) {
        const Node& n = net_.nodes[k];
        MapRow row{n.kind == NodeKind::Junction ? "junction" : n.kind == NodeKind::Tank ? "tank" : "reservoir",
                   map_number_of(k, first_pipe_at), n.id, n.x, n.y};
        if (n.kind == NodeKind::Junction && row.number == 0) continue;  // left out
        r_.map.push_back(std::move(row));
    }
    for (std::size_t k = 0; k < net_.links.size(); ++k) {
        const Link& l = net_.links[k];
        const int p = kept_pipe(k);
        if (p < 0) continue;
        r_.map.push_back({l.kind == LinkKind::Pipe ? "pipe" : l.kind == LinkKind::Pump ? "pump" : "valve",
                          pipes_[size_t(p)].number, l.id, "", "", reversed_links_.count(l.id) > 0});
    }
}

void Importer::fill_card_set(const std::string& source_name) {
    r_.set_built = true;
    fill_options(source_name);
    fill_junctions();
    fill_pipes();
    fill_output_selection();
    fill_eps();
    fill_map();
}

void Importer::run(const std::string& source_name, InpFile* release) {
    net_ = read_inp_network(inp_, log_);
    // The rows are read: a file handed over goes before the network is built.
    if (release) *release = InpFile{};
    if (opt_.time > MAX_HOURS) refuse("", 0, "", "--time " + fmt(opt_.time) + " is beyond " + fmt(MAX_HOURS) + " hours");
    if (opt_.eps && net_.options.duration / net_.options.pattern_step > MAX_STEPS)
        refuse("TIMES", 0, "", "a duration of " + fmt(net_.options.duration) + " h in pattern steps of " + fmt(net_.options.pattern_step) +
                                   " h makes more than " + std::to_string(MAX_STEPS) + " steps");
    if (log_.faults()) return;
    if (!opt_.eps) apply_controls_at(net_, opt_.time, log_);
    else {
        apply_controls_at_start(net_, log_);
        if (net_.options.duration <= 0) refuse("TIMES", 0, "", "the duration is 0: no extended period to simulate");
    }
    for (const Node& n : net_.nodes)
        if (!opt_.eps && n.kind == NodeKind::Tank && opt_.time > 0) {
            note("tanks held at their initial levels at hour " + fmt(opt_.time));
            break;
        }
    build_links();
    if (log_.faults()) return;
    drop_unfed_junctions();
    tie_components();
    build_emitters();
    if (opt_.eps) {
        build_switches();
        build_change_sets();
    }
    number_elements();
    count_elements();
    // Built even when an approximation was refused, so that a card set's
    // own limits can be named with the other reasons.
    fill_card_set(source_name);
}

void import_inp(const InpFile& inp, const std::string& source_name, const ImportOptions& options,
                ImportResult& result) {
    Importer(inp, options, result).run(source_name, nullptr);
}

void import_inp(InpFile&& inp, const std::string& source_name, const ImportOptions& options, ImportResult& result) {
    Importer(inp, options, result).run(source_name, &inp);
}

namespace {

// The records of the set written and read back through the program's input.
void write_and_check(ImportResult& r, std::string& text, RecordFields fields) {
    std::string error;
    if (!write_card_images(r.set, text, error, fields) || !check_card_images(text, r.set, error, fields)) {
        r.refusals.push_back(error);
        return;
    }
    if (fields == RecordFields::CardFormat && needs_wide_nodes(r.set))
        r.notes.push_back("junctions numbered past 9999 stand first in pipe records: written with wide node "
                          "fields (W in column 2 of the control record, both nodes of every pipe record in "
                          "five columns)");
}

}  // namespace

void write_imported_card_images(ImportResult& r, std::string& text) {
    if (!r.set_built) return;
    for (std::string& misfit : card_format_misfits(r.set)) r.refusals.push_back(std::move(misfit));
    if (!r.refusals.empty()) return;
    write_and_check(r, text, RecordFields::CardFormat);
}

RecordFields write_imported_records(ImportResult& r, std::string& text) {
    if (!r.refusals.empty()) return RecordFields::CardFormat;
    const RecordFields fields = card_format_misfits(r.set).empty() ? RecordFields::CardFormat : RecordFields::Unbounded;
    write_and_check(r, text, fields);
    return fields;
}

}  // namespace hydran::inp
