#include "inp/import_card_set.h"
#include "inp/import_rules.h"

#include <algorithm>
#include <set>
#include <vector>

#include "inp/import_pumps.h"
#include "inp/import_report.h"

namespace hydran::inp {

namespace {

// The roughness of a smooth Darcy-Weisbach pipe: a pipe record's 0 means
// "as the previous pipe".
constexpr double SMOOTH = 1.0e-6;

// A title line as a card holds it: printable, no trailing blanks, 80 columns.
std::string card_text(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 32 && c < 127) ? c : '?';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.substr(0, 80);
}

void fill_options(const InpNetwork& net, const ImportOptions& options, const std::string& source_name, CardSet& s) {
    s.eps = options.eps;
    s.cut_off_goes_on = options.eps;
    s.inp_head_loss = true;
    s.pressure_demands = net.options.pressure_driven;
    if (s.pressure_demands) {
        s.pressure_exponent = net.options.pressure_exponent;
        s.minimum_pressure_head = head_of_pressure(net, net.options.minimum_pressure);
        s.required_pressure_head = head_of_pressure(net, net.options.required_pressure);
    }
    s.unit_code = net.options.unit_code;
    s.max_trials = net.options.trials;
    s.accuracy = net.options.accuracy;
    s.specific_gravity = net.options.specific_gravity;
    s.viscosity = net.options.viscosity;
    for (size_t k = 0; k < 2 && k < net.title.size(); ++k) s.title[k] = card_text(net.title[k]);
    std::string mode = options.eps ? fmt(net.options.duration) + "-HOUR EPS" : "TIME " + fmt(options.time) + " H";
    s.title[2] = card_text("Converted from " + source_name + " by hydran-convert: " + mode + ", " +
                           (net.options.viscosity > 0 ? "DARCY-WEISBACH" : "HAZEN-WILLIAMS"));
}

void fill_junctions(const DraftSet& draft, CardSet& s, ImportLog& log) {
    bool zero_elevation = false;
    s.junctions.reserve(draft.junctions.size());
    for (const Junction& j : draft.junctions) {
        if (j.dropped) continue;
        CardJunction c;
        c.number = j.number;
        c.demand = j.demand;
        // An elevation of exactly 0 would hide the junction's pressure.
        c.elevation = j.elevation != 0 ? j.elevation : 0.001;
        zero_elevation = zero_elevation || j.elevation == 0;
        s.junctions.push_back(c);
    }
    if (zero_elevation) log.note("junctions of elevation 0 written with 0.001 so that their pressures are reported");
    std::sort(s.junctions.begin(), s.junctions.end(), [](auto& a, auto& b) { return a.number < b.number; });
}

void fill_pipes(const DraftSet& draft, CardSet& s, ImportLog& log) {
    auto number_of = [&](int end) { return end < 0 ? 0 : draft.junctions[size_t(end)].number; };
    std::vector<const Pipe*> order;
    for (const Pipe& p : draft.pipes)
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
    s.pipes.reserve(order.size());
    for (const Pipe* p : order) {
        CardPipe c = p->card;
        if (c.roughness == 0) {
            // A roughness of 0 on a pipe record repeats the previous pipe's.
            c.roughness = SMOOTH;
            log.note("pipe " + std::to_string(p->number) + ": roughness 0 (a smooth pipe) written as " + fmt(SMOOTH) +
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
            log.note("pipe " + std::to_string(p->number) + " " + p->made + " (not in the INP file)");
    }
    for (const Junction& j : draft.junctions)
        if (!j.dropped && j.id.empty()) log.note("junction " + std::to_string(j.number) + " added by the converter");
}

// The full pipe record of pump link k's line at a new speed: its pump data
// at that speed, or, stopped, closed with the data it had.
CardPipe pump_line_at_speed(const InpNetwork& net, const DraftSet& draft, const CardSet& s, int k, double speed,
                            ImportLog& log) {
    const int number = draft.pipes[size_t(draft.pipe_of_link[size_t(k)])].number;
    CardPipe line;
    for (const CardPipe& p : s.pipes)
        if (p.number == number) line = p;
    if (speed > 0) {
        line.type_code = 0;
        set_pump_data(net, net.links[size_t(k)], speed, line, log, true);
    } else {
        line.type_code = 2;
    }
    return line;
}

void fill_eps(const InpNetwork& net, const LinkIndex& index, const DraftSet& draft, const ImportOptions& options,
              CardSet& s, ImportLog& log) {
    if (!options.eps) return;
    s.duration = net.options.duration;
    // The EPS period in hours: the one asked for, else the hydraulic step.
    s.period = options.period > 0 ? options.period : net.options.hydraulic_step;
    for (const auto& [tank, pipe] : draft.tank_pipe) {
        const Node& t = net.nodes[size_t(net.node_index.at(tank))];
        CardTank c{draft.pipes[size_t(pipe)].number, t.elevation + t.max, t.elevation + t.min, t.diameter, {}};
        // The curve's depths above the tank's bottom become grades.
        const std::string curve = name_in(net.volume_curves, net.node_index.at(tank));
        if (!curve.empty())
            for (const auto& [depth, volume] : net.curves.at(curve)) c.curve.push_back({t.elevation + depth, volume});
        s.tanks.push_back(std::move(c));
    }
    for (int j : draft.fixed_demands) s.fixed_demands.push_back(draft.junctions[size_t(j)].number);
    std::sort(s.fixed_demands.begin(), s.fixed_demands.end());
    std::set<int> watched_tank_junctions;
    for (const auto& [tank, j] : draft.tank_junction)
        if (level_watched(index, tank)) watched_tank_junctions.insert(j);
    for (CardSwitch sw : draft.switches) {
        // A switch on a tank's own junction acts when the level reaches
        // its grade, as the INP's level control does.
        if (watched_tank_junctions.count(sw.junction)) s.switch_timing = true;
        sw.pipe = draft.pipes[size_t(sw.pipe)].number;
        sw.junction = draft.junctions[size_t(sw.junction)].number;
        s.switches.push_back(sw);
    }
    fill_rules(net, draft, s, log);
    for (const Change& c : draft.changes) {
        CardChangeSet cs;
        cs.time = c.time;
        cs.demand_factor = c.factor;
        for (const auto& [j, d] : c.demands) cs.demands.emplace_back(draft.junctions[size_t(j)].number, d);
        for (int p : c.lines) cs.lines.push_back(draft.pipes[size_t(p)].number);
        for (const auto& [p, grade] : c.grades) cs.grades.emplace_back(draft.pipes[size_t(p)].number, grade);
        for (const auto& [k, speed] : c.speeds)
            cs.full_pipes.push_back(pump_line_at_speed(net, draft, s, int(k), speed, log));
        s.changes.push_back(cs);
    }
}

}  // namespace

void fill_card_set(const InpNetwork& net, const LinkIndex& index, const DraftSet& draft, const ImportOptions& options,
                   const std::string& source_name, CardSet& set, ImportLog& log) {
    fill_options(net, options, source_name, set);
    fill_junctions(draft, set, log);
    fill_pipes(draft, set, log);
    fill_output_selection(net, draft, set, log);
    fill_eps(net, index, draft, options, set, log);
}

}  // namespace hydran::inp
