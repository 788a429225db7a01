#include "inp/import_eps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inp/inp_file.h"
#include "network/model.h"

namespace hydran::inp {

namespace {

// The times of the change sets: every pattern step and every timed control
// within the duration, its end included: the last solution, at the end of
// the duration, takes the patterns' values there, as the peer's does.
std::set<double> change_times(const InpNetwork& net) {
    std::set<double> times;
    double end = net.options.duration;
    for (double t = net.options.pattern_step - std::fmod(net.options.pattern_start, net.options.pattern_step); t < end + 1e-9; t += net.options.pattern_step)
        if (t > 1e-9) times.insert(std::round(t * 1e4) / 1e4);
    for (const Control& c : net.controls)
        if (c.timed && c.time > 1e-9 && c.time < end + 1e-9) times.insert(std::round(c.time * 1e4) / 1e4);
    return times;
}

// How the demands change: the patterns that vary, and whether the demands
// go by the demand factor.
struct DemandChange {
    std::set<std::string> varying;
    bool use_factor = false;
};

// Demands that follow one pattern P with P(0) > 0 and demands without a
// varying pattern go by the demand factor (the latter as fixed demands,
// into draft.fixed_demands); any other mix by specific demand changes.
DemandChange choose_demand_factor(const InpNetwork& net, DraftSet& draft) {
    DemandChange how;
    std::set<std::string>& varying = how.varying;
    std::vector<int> constant;
    for (size_t j = 0; j < draft.junctions.size(); ++j) {
        const Junction& jn = draft.junctions[j];
        if (jn.dropped || jn.node < 0 || net.nodes[size_t(jn.node)].kind != NodeKind::Junction) continue;
        bool varies = false;
        for (const Demand& d : net.nodes[size_t(jn.node)].demands) {
            if (d.base == 0) continue;
            std::string pat = d.pattern.empty() ? default_pattern(net) : d.pattern;
            auto it = net.patterns.find(pat);
            if (it == net.patterns.end()) continue;
            bool flat = std::all_of(it->second.begin(), it->second.end(), [&](double v) { return v == it->second[0]; });
            if (!flat) varying.insert(pat), varies = true;
        }
        if (!varies && jn.demand != 0) constant.push_back(int(j));
    }
    how.use_factor = varying.size() == 1 && pattern_value(net, *varying.begin(), 0) > 0 &&
                     constant.size() <= size_t(COUNT_MAX);
    if (how.use_factor) draft.fixed_demands = constant;
    return how;
}

// The timed controls that act by the change set's time toggle its lines.
void add_timed_toggles(const InpNetwork& net, const DraftSet& draft, Change& c,
                       const std::vector<const Control*>& timed, size_t& next_control,
                       std::map<std::string, std::string>& status, ImportLog& log) {
    double t = c.time;
    for (; next_control < timed.size() && timed[next_control]->time <= t + 1e-9; ++next_control) {
        const Control& ctl = *timed[next_control];
        std::string want = upper(ctl.action);
        double speed = 0;
        const auto link = net.link_index.find(ctl.link);
        if (want != "OPEN" && want != "CLOSED" && link != net.link_index.end() &&
            net.links[size_t(link->second)].kind == LinkKind::Pump && parse_number(ctl.action, speed) && speed >= 0) {
            // A pump's setting is its speed; 0 stops it.
            if (!pipe_kept(draft, pipe_of_link(draft, net, ctl.link))) continue;
            c.speeds.emplace_back(link->second, speed);
            status[ctl.link] = speed > 0 ? "OPEN" : "CLOSED";
            continue;
        }
        if (want != "OPEN" && want != "CLOSED") continue;  // a control record (import_rules.h)
        const int pipe = pipe_of_link(draft, net, ctl.link);
        if (!pipe_kept(draft, pipe)) continue;
        if (status[ctl.link] == want) continue;
        status[ctl.link] = want;
        auto& lines = c.lines;
        auto there = std::find(lines.begin(), lines.end(), pipe);
        if (there != lines.end()) lines.erase(there);  // toggled twice within the set
        else lines.push_back(pipe);
        if (want == "OPEN" && draft.pipes[size_t(pipe)].card.type_code != 0)
            log.note("link " + ctl.link + " reopened at hour " + fmt(t) +
                 " as an open line: a reopened line loses its check valve");
    }
}

// Pumps whose speed follows a pattern: at each pattern step the speed the
// pattern gives, where it differs from the speed the change sets leave
// (a speed above 0 also starts a stopped pump, as the peer starts it).
void add_pattern_speeds(const InpNetwork& net, const DraftSet& draft, Change& c,
                        std::map<std::string, std::string>& status, std::map<int, double>& speed_now) {
    for (size_t k = 0; k < net.links.size(); ++k) {
        const Link& l = net.links[k];
        if (l.kind != LinkKind::Pump || l.speed_pattern.empty()) continue;
        if (!pipe_kept(draft, draft.pipe_of_link[k])) continue;
        const bool set_by_control = std::any_of(c.speeds.begin(), c.speeds.end(),
                                                [&](const auto& s) { return s.first == int(k); });
        if (set_by_control) continue;
        const double speed = pattern_value(net, l.speed_pattern, c.time);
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
std::vector<int> pipes_of_patterned_reservoirs(const InpNetwork& net, const DraftSet& draft) {
    std::vector<int> found;
    for (size_t k = 0; k < draft.pipes.size(); ++k) {
        const Pipe& p = draft.pipes[k];
        if (p.dropped || p.grade_node < 0) continue;
        const Node& n = net.nodes[size_t(p.grade_node)];
        if (n.kind == NodeKind::Reservoir && !n.head_pattern.empty()) found.push_back(int(k));
    }
    return found;
}

// A reservoir whose head follows a pattern: where its head changes, the
// change set sets the fixed grade of every pipe that ends at it. A change
// record cannot set a grade of 0 (a value of 0 asks for a full pipe
// record), so such a head keeps the one before.
void add_reservoir_grades(const InpNetwork& net, const DraftSet& draft, Change& c, const std::vector<int>& patterned,
                          std::map<int, double>& grade_now, ImportLog& log) {
    for (int k : patterned) {
        const Pipe& p = draft.pipes[size_t(k)];
        const Node& n = net.nodes[size_t(p.grade_node)];
        double was = grade_now.count(k) ? grade_now[k] : p.card.fixed_grade;
        double head = reservoir_head_at(net, n, c.time);
        if (std::fabs(head - was) < 0.0005) continue;  // the record's three decimals
        if (std::fabs(head) < 0.0005) {
            log.approximate("RESERVOIRS", n.line, n.id,
                        "a head of 0 at hour " + fmt(c.time) + " cannot be set by a change record; the head stays at " + fmt(was));
            continue;
        }
        c.grades.emplace_back(k, head);
        grade_now[k] = head;
    }
}

}  // namespace

void build_change_sets(const InpNetwork& net, DraftSet& draft, ImportLog& log) {
    std::set<double> times = change_times(net);
    std::vector<const Control*> timed;
    for (const Control& c : net.controls)
        if (c.timed) timed.push_back(&c);
    std::stable_sort(timed.begin(), timed.end(), [](auto a, auto b) { return a->time < b->time; });

    DemandChange how = choose_demand_factor(net, draft);
    const std::set<std::string>& varying = how.varying;
    bool use_factor = how.use_factor;
    std::map<std::string, std::string> status;  // link id -> state as the data set leaves it
    for (std::size_t k = 0; k < net.links.size(); ++k)
        if (draft.pipe_of_link[k] >= 0)
            status[net.links[k].id] = draft.pipes[size_t(draft.pipe_of_link[k])].card.type_code == 2 ? "CLOSED" : "OPEN";
    std::map<int, double> grade_now;  // pipe index -> fixed grade as the change sets leave it
    const std::vector<int> patterned = pipes_of_patterned_reservoirs(net, draft);
    std::map<int, double> speed_now;  // pump link index -> the speed its data have, as the change sets leave them
    size_t next_control = 0;
    while (next_control < timed.size() && timed[next_control]->time <= 1e-9) ++next_control;
    for (double t : times) {
        Change c;
        c.time = t;
        if (!varying.empty()) {
            if (use_factor) {
                const std::string& pat = *varying.begin();
                c.factor = pattern_value(net, pat, t) / pattern_value(net, pat, 0);
                if (c.factor == 0) use_factor = false;
            }
            for (size_t j = 0; j < draft.junctions.size(); ++j) {
                const Junction& jn = draft.junctions[j];
                if (jn.dropped || jn.node < 0 || net.nodes[size_t(jn.node)].kind != NodeKind::Junction) continue;
                double d = demand_at(net, net.nodes[size_t(jn.node)], t);
                if (std::fabs(d - jn.demand) > 1e-9 * std::max(1.0, std::fabs(d))) c.demands[int(j)] = d;
            }
        }
        add_timed_toggles(net, draft, c, timed, next_control, status, log);
        add_pattern_speeds(net, draft, c, status, speed_now);
        add_reservoir_grades(net, draft, c, patterned, grade_now, log);
        draft.changes.push_back(c);
    }
    if (!use_factor)
        for (Change& c : draft.changes) c.factor = 1;
    else
        for (Change& c : draft.changes) c.demands.clear(), c.factor = std::max(c.factor, 0.001);
    if (!use_factor && !varying.empty())
        log.note("demand patterns carried by specific demand changes at each pattern step");
}

}  // namespace hydran::inp
