// The EPS parts: level and pressure controls as pressure switches, and the
// change sets at the times where demands or timed controls change (the
// patterns themselves are the network's, inp_network.h).
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "inp/import_steps.h"
#include "network/model.h"

namespace hydran::inp {

// Level and pressure controls on one link and one node, in open/close
// pairs, become pressure switches.
void Importer::build_switches() {
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> pairs;
    std::map<std::pair<std::string, std::string>, int> line_of;
    for (const Control& c : net_.controls) {
        if (c.timed) continue;
        std::string action = upper(c.action);
        if (action != "OPEN" && action != "CLOSED") continue;  // a control record (import_rules.cpp)
        const Node& n = net_.nodes[size_t(net_.node_index.at(c.node))];
        double grade = n.kind == NodeKind::Tank ? n.elevation + c.level : n.elevation + head_of_pressure(net_, c.level);
        pairs[{c.link, c.node}][action + (c.above ? " ABOVE" : " BELOW")] = grade;
        line_of[{c.link, c.node}] = c.line;
    }
    for (auto& [key, grades] : pairs) add_switch(key.first, key.second, line_of[key], grades);
}

void Importer::add_switch(const std::string& link, const std::string& node, int line,
                          std::map<std::string, double>& r) {
    int type = 0;
    double close = 0, reopen = 0;
    if (r.count("CLOSED ABOVE") && r.count("OPEN BELOW")) {
        type = 1, close = r["CLOSED ABOVE"], reopen = r["OPEN BELOW"];
    } else if (r.count("CLOSED BELOW") && r.count("OPEN ABOVE")) {
        type = 2, close = r["CLOSED BELOW"], reopen = r["OPEN ABOVE"];
    } else {
        approximate("CONTROLS", line, link, "a control on node " + node + " that is not an open/close pair; left out");
        return;
    }
    const int pipe = pipe_of_link(link);
    if (pipe < 0 || pipes_[size_t(pipe)].dropped) return;
    int junction = -1;
    const Node& n = net_.nodes[size_t(net_.node_index.at(node))];
    if (n.kind == NodeKind::Tank && tank_junction_.count(node)) {
        junction = tank_junction_.at(node);
        if (junctions_[size_t(junction)].id != n.id)
            note("switch of link " + link + " reads tank " + node + "'s level at junction " +
                 junctions_[size_t(junction)].id + ", at the other end of its pipe");
    } else if (n.kind == NodeKind::Junction) {
        junction = junction_of(net_.node_index.at(node));
    } else {
        approximate("CONTROLS", line, link, "a control on reservoir " + node + "; left out");
        return;
    }
    CardSwitch s;
    s.pipe = pipe;
    s.junction = junction;
    s.type = type;
    // The first switching grade must suit the pipe's state at the start.
    bool starts_closed = pipes_[size_t(pipe)].card.type_code == 2;
    s.value1 = starts_closed ? reopen : close;
    s.value2 = starts_closed ? close : reopen;
    switches_.push_back(s);
}

// The times of the change sets: every pattern step and every timed control
// within the duration, its end included: the last solution, at the end of
// the duration, takes the patterns' values there, as the peer's does.
std::set<double> Importer::change_times() const {
    std::set<double> times;
    double end = net_.options.duration;
    for (double t = net_.options.pattern_step - std::fmod(net_.options.pattern_start, net_.options.pattern_step); t < end + 1e-9; t += net_.options.pattern_step)
        if (t > 1e-9) times.insert(std::round(t * 1e4) / 1e4);
    for (const Control& c : net_.controls)
        if (c.timed && c.time > 1e-9 && c.time < end + 1e-9) times.insert(std::round(c.time * 1e4) / 1e4);
    return times;
}

// Demands that follow one pattern P with P(0) > 0 and demands without a
// varying pattern go by the demand factor (the latter as fixed demands);
// any other mix by specific demand changes. Returns the varying patterns.
std::set<std::string> Importer::choose_demand_factor() {
    std::set<std::string> varying;
    std::vector<int> constant;
    for (size_t j = 0; j < junctions_.size(); ++j) {
        const Junction& jn = junctions_[j];
        if (jn.dropped || jn.node < 0 || net_.nodes[size_t(jn.node)].kind != NodeKind::Junction) continue;
        bool varies = false;
        for (const Demand& d : net_.nodes[size_t(jn.node)].demands) {
            if (d.base == 0) continue;
            std::string pat = d.pattern.empty() ? default_pattern(net_) : d.pattern;
            auto it = net_.patterns.find(pat);
            if (it == net_.patterns.end()) continue;
            bool flat = std::all_of(it->second.begin(), it->second.end(), [&](double v) { return v == it->second[0]; });
            if (!flat) varying.insert(pat), varies = true;
        }
        if (!varies && jn.demand != 0) constant.push_back(int(j));
    }
    use_factor_ = varying.size() == 1 && pattern_value(net_, *varying.begin(), 0) > 0 &&
                  constant.size() <= size_t(COUNT_MAX);
    if (use_factor_) fixed_demands_ = constant;
    return varying;
}

// The timed controls that act by the change set's time toggle its lines.
void Importer::add_timed_toggles(Change& c, const std::vector<const Control*>& timed,
                                 size_t& next_control, std::map<std::string, std::string>& status) {
    double t = c.time;
    for (; next_control < timed.size() && timed[next_control]->time <= t + 1e-9; ++next_control) {
        const Control& ctl = *timed[next_control];
        std::string want = upper(ctl.action);
        double speed = 0;
        const auto link = net_.link_index.find(ctl.link);
        if (want != "OPEN" && want != "CLOSED" && link != net_.link_index.end() &&
            net_.links[size_t(link->second)].kind == LinkKind::Pump && parse_number(ctl.action, speed) && speed >= 0) {
            // A pump's setting is its speed; 0 stops it.
            if (pipe_of_link(ctl.link) < 0 || pipes_[size_t(pipe_of_link(ctl.link))].dropped) continue;
            c.speeds.emplace_back(link->second, speed);
            status[ctl.link] = speed > 0 ? "OPEN" : "CLOSED";
            continue;
        }
        if (want != "OPEN" && want != "CLOSED") continue;  // a control record (import_rules.cpp)
        const int pipe = pipe_of_link(ctl.link);
        if (pipe < 0 || pipes_[size_t(pipe)].dropped) continue;
        if (status[ctl.link] == want) continue;
        status[ctl.link] = want;
        auto& lines = c.lines;
        auto there = std::find(lines.begin(), lines.end(), pipe);
        if (there != lines.end()) lines.erase(there);  // toggled twice within the set
        else lines.push_back(pipe);
        if (want == "OPEN" && pipes_[size_t(pipe)].card.type_code != 0)
            note("link " + ctl.link + " reopened at hour " + fmt(t) +
                 " as an open line: a reopened line loses its check valve");
    }
}

// Pumps whose speed follows a pattern: at each pattern step the speed the
// pattern gives, where it differs from the speed the change sets leave
// (a speed above 0 also starts a stopped pump, as the peer starts it).
void Importer::add_pattern_speeds(Change& c, std::map<std::string, std::string>& status,
                                  std::map<int, double>& speed_now) {
    for (size_t k = 0; k < net_.links.size(); ++k) {
        const Link& l = net_.links[k];
        if (l.kind != LinkKind::Pump || l.speed_pattern.empty()) continue;
        const int pipe = pipe_of_link_[k];
        if (pipe < 0 || pipes_[size_t(pipe)].dropped) continue;
        const bool set_by_control = std::any_of(c.speeds.begin(), c.speeds.end(),
                                                [&](const auto& s) { return s.first == int(k); });
        if (set_by_control) continue;
        const double speed = pattern_value(net_, l.speed_pattern, c.time);
        const bool running = status[l.id] == "OPEN";
        const double now = running ? (speed_now.count(int(k)) ? speed_now[int(k)] : l.speed) : 0.0;
        if (std::fabs(speed - now) < 1e-9) continue;
        c.speeds.emplace_back(int(k), speed);
        status[l.id] = speed > 0 ? "OPEN" : "CLOSED";
    }
    for (const auto& [k, speed] : c.speeds)
        if (speed > 0) speed_now[k] = speed;
}

// The pipes that end at a reservoir whose head follows a pattern, found
// once for all the change sets.
std::vector<int> Importer::pipes_of_patterned_reservoirs() const {
    std::vector<int> found;
    for (size_t k = 0; k < pipes_.size(); ++k) {
        const Pipe& p = pipes_[k];
        if (p.dropped || p.grade_node.empty()) continue;
        const Node& n = net_.nodes[size_t(net_.node_index.at(p.grade_node))];
        if (n.kind == NodeKind::Reservoir && !n.head_pattern.empty()) found.push_back(int(k));
    }
    return found;
}

// A reservoir whose head follows a pattern: where its head changes, the
// change set sets the fixed grade of every pipe that ends at it. A change
// record cannot set a grade of 0 (a value of 0 asks for a full pipe
// record), so such a head keeps the one before.
void Importer::add_reservoir_grades(Change& c, const std::vector<int>& patterned, std::map<int, double>& grade_now) {
    for (int k : patterned) {
        const Pipe& p = pipes_[size_t(k)];
        const Node& n = net_.nodes[size_t(net_.node_index.at(p.grade_node))];
        double was = grade_now.count(k) ? grade_now[k] : p.card.fixed_grade;
        double head = reservoir_head_at(net_, n, c.time);
        if (std::fabs(head - was) < 0.0005) continue;  // the record's three decimals
        if (std::fabs(head) < 0.0005) {
            approximate("RESERVOIRS", n.line, n.id,
                        "a head of 0 at hour " + fmt(c.time) + " cannot be set by a change record; the head stays at " + fmt(was));
            continue;
        }
        c.grades.emplace_back(k, head);
        grade_now[k] = head;
    }
}

// EPS: demand patterns, reservoir head patterns and time controls become
// change sets at the times where something changes.
void Importer::build_change_sets() {
    std::set<double> times = change_times();
    std::vector<const Control*> timed;
    for (const Control& c : net_.controls)
        if (c.timed) timed.push_back(&c);
    std::stable_sort(timed.begin(), timed.end(), [](auto a, auto b) { return a->time < b->time; });

    std::set<std::string> varying = choose_demand_factor();
    std::map<std::string, std::string> status;  // link id -> state as the data set leaves it
    for (std::size_t k = 0; k < net_.links.size(); ++k)
        if (pipe_of_link_[k] >= 0)
            status[net_.links[k].id] = pipes_[size_t(pipe_of_link_[k])].card.type_code == 2 ? "CLOSED" : "OPEN";
    std::map<int, double> grade_now;  // pipe index -> fixed grade as the change sets leave it
    const std::vector<int> patterned = pipes_of_patterned_reservoirs();
    std::map<int, double> speed_now;  // pump link index -> the speed its data have, as the change sets leave them
    size_t next_control = 0;
    while (next_control < timed.size() && timed[next_control]->time <= 1e-9) ++next_control;
    for (double t : times) {
        Change c;
        c.time = t;
        if (!varying.empty()) {
            if (use_factor_) {
                const std::string& pat = *varying.begin();
                c.factor = pattern_value(net_, pat, t) / pattern_value(net_, pat, 0);
                if (c.factor == 0) use_factor_ = false;
            }
            for (size_t j = 0; j < junctions_.size(); ++j) {
                const Junction& jn = junctions_[j];
                if (jn.dropped || jn.node < 0 || net_.nodes[size_t(jn.node)].kind != NodeKind::Junction) continue;
                double d = demand_at(net_, net_.nodes[size_t(jn.node)], t);
                if (std::fabs(d - jn.demand) > 1e-9 * std::max(1.0, std::fabs(d))) c.demands[int(j)] = d;
            }
        }
        add_timed_toggles(c, timed, next_control, status);
        add_pattern_speeds(c, status, speed_now);
        add_reservoir_grades(c, patterned, grade_now);
        changes_.push_back(c);
    }
    if (!use_factor_)
        for (Change& c : changes_) c.factor = 1;
    else
        for (Change& c : changes_) c.demands.clear(), c.factor = std::max(c.factor, 0.001);
    if (!use_factor_ && !varying.empty())
        note("demand patterns carried by specific demand changes at each pattern step");
}

}  // namespace hydran::inp
