// The EPS's rules and the controls that set a pump's speed or a valve's
// setting, as the rule records of the card set (network/rule_table.h):
// every node, link and value in the card set's own terms (grades for
// levels and pressures, speeds to the pump data written, PRV grades).
#include <algorithm>
#include <cmath>

#include "inp/import_rules.h"
#include "inp/import_valves.h"
#include "network/rule_table.h"

namespace hydran::inp {

namespace {

bool relation_of(const std::string& word, int& relation) {
    const std::string w = upper(word);
    if (w == "=" || w == "IS") relation = RULE_EQUAL;
    else if (w == "<>" || w == "NOT") relation = RULE_NOT_EQUAL;
    else if (w == "<" || w == "BELOW") relation = RULE_BELOW;
    else if (w == ">" || w == "ABOVE") relation = RULE_ABOVE;
    else if (w == "<=") relation = RULE_AT_MOST;
    else if (w == ">=") relation = RULE_AT_LEAST;
    else return false;
    return true;
}

// The same comparison of the value with its sign turned: x > v is -x < -v.
int mirrored(int relation) {
    switch (relation) {
    case RULE_BELOW: return RULE_ABOVE;
    case RULE_ABOVE: return RULE_BELOW;
    case RULE_AT_MOST: return RULE_AT_LEAST;
    case RULE_AT_LEAST: return RULE_AT_MOST;
    default: return relation;
    }
}

bool is_node_object(const std::string& w) { return w == "NODE" || w == "JUNCTION" || w == "TANK" || w == "RESERVOIR"; }
bool is_link_object(const std::string& w) { return w == "LINK" || w == "PIPE" || w == "PUMP" || w == "VALVE"; }

Words words_from(const std::vector<std::string>& w, std::size_t first) {
    Words out;
    for (std::size_t k = first; k < w.size(); ++k) out.push_back(w[k]);
    return out;
}

// Why a clause cannot be built: `fault` for words that make no clause,
// else an element the card set has no rule record for.
struct RuleProblem {
    bool fault = false;
    std::string why;
};

// The rules of one import: the network, the draft as numbered and the log.
struct RuleBuilder {
    const InpNetwork& net_;
    const DraftSet& draft_;
    ImportLog& log_;

    int tank_position(const std::string& tank) const {
        int k = 1;
        for (const auto& entry : draft_.tank_pipe) {
            if (entry.first == tank) return k;
            ++k;
        }
        return 0;
    }

    double pump_data_speed(int pipe) const {
        const double s = draft_.pipes[size_t(pipe)].pump_speed;
        return s > 0 ? s : 1.0;
    }

    // The grade of a PRV line that holds `setting` (a pressure) at the
    // valve's downstream side, the second end of its line.
    double prv_grade_of(int pipe, double setting) const {
        const Pipe& p = draft_.pipes[size_t(pipe)];
        const double elevation = p.end2 >= 0 ? draft_.junctions[size_t(p.end2)].elevation : 0.0;
        return elevation + head_of_pressure(net_, setting);
    }

    // A link's setting in the terms of the rule records: a pump's speed to
    // its data, a PRV's grade, a valve's as its valve record holds it (an
    // FCV's flow, a PBV's head, a PSV's grade at its upstream node); false
    // for a link that takes no setting there.
    bool setting_of(int pipe, const Link& l, double setting, double& value) const {
        const Pipe& p = draft_.pipes[size_t(pipe)];
        const int kind = p.valve.kind;
        if (l.kind == LinkKind::Pump) value = setting / pump_data_speed(pipe);
        else if (p.prv) value = prv_grade_of(pipe, setting);
        else if (kind == CARD_VALVE_FCV || kind == CARD_VALVE_PBV || kind == CARD_VALVE_PSV)
            value = valve_record_setting(net_, l, kind, setting);
        else return false;
        return true;
    }

    // A TCV's line may be wider than the valve (so that it loses only the
    // valve's loss at the same flow): its coefficient grows with the
    // fourth power of the widening, as the valve record's does.
    static double tcv_widening(const Link& l, const Pipe& p) {
        if (l.diameter <= 0 || p.card.diameter <= l.diameter) return 1.0;
        const double r = p.card.diameter / l.diameter;
        return r * r * r * r;
    }

    // A clause that cannot be built: refused for a fault, else left out
    // (`left_out` says what) as an approximation.
    void log_problem(const char* section, int line, const std::string& id, const RuleProblem& problem,
                     const char* left_out) {
        if (problem.fault) log_.refuse(section, line, id, problem.why);
        else log_.approximate(section, line, id, problem.why + left_out);
    }

    // A reservoir's head is the fixed grade of a pipe it feeds (not a PRV's
    // or PSV's line, whose fixed grade is the valve's).
    bool reservoir_condition(int node, const std::string& attribute, CardCondition& c, RuleProblem& problem) const {
        const Node& n = net_.nodes[size_t(node)];
        if (attribute != "HEAD" && attribute != "PRESSURE")
            return problem = {false, "a condition on the " + attribute + " of reservoir " + n.id + " has no HYDRAN equivalent"}, false;
        for (std::size_t k = 0; k < draft_.pipes.size(); ++k) {
            const Pipe& p = draft_.pipes[k];
            if (p.grade_node == node && pipe_kept(draft_, int(k)) && !p.prv && !holds_psv(p)) {
                c.subject = RULE_FIXED_GRADE;
                c.number = p.number;
                return true;
            }
        }
        return problem = {false, "reservoir " + n.id + " feeds no pipe whose fixed grade is its head"}, false;
    }

    bool node_condition(const std::vector<std::string>& w, CardCondition& c, RuleProblem& problem) {
        const auto it = net_.node_index.find(w[1]);
        if (it == net_.node_index.end()) return problem = {true, "node " + w[1] + " is not in the network"}, false;
        const Node& n = net_.nodes[size_t(it->second)];
        const std::string attribute = upper(w[2]);
        double v = 0;
        if (!relation_of(w[3], c.relation) || !parse_number(w[4], v))
            return problem = {true, "'" + w[3] + " " + w[4] + "' is no relation and value"}, false;
        const bool tank = n.kind == NodeKind::Tank && draft_.tank_pipe.count(n.id);
        if (tank && (attribute == "FILLTIME" || attribute == "DRAINTIME")) {
            c.subject = attribute == "FILLTIME" ? RULE_TANK_FILL_TIME : RULE_TANK_DRAIN_TIME;
            c.number = tank_position(n.id);
            c.value = v;
            return true;
        }
        double value = 0;  // a grade, or a junction's demand in flow units
        if (attribute == "HEAD") value = v;
        else if (attribute == "PRESSURE") value = n.elevation + head_of_pressure(net_, v);
        else if (attribute == "LEVEL" && n.kind == NodeKind::Tank) value = n.elevation + v;
        else if (attribute == "DEMAND" && n.kind == NodeKind::Junction) value = v * net_.options.flow_scale;
        else if (attribute == "DEMAND" || attribute == "FILLTIME" || attribute == "DRAINTIME")
            return problem = {false, "a condition on the " + upper(attribute) + " of node " + n.id + " has no HYDRAN equivalent"}, false;
        else
            return problem = {true, "'" + w[2] + "' is no attribute of node " + n.id}, false;
        c.value = value;
        if (tank) {
            c.subject = RULE_TANK_LEVEL;
            c.number = tank_position(n.id);
            return true;
        }
        if (n.kind == NodeKind::Reservoir) return reservoir_condition(it->second, attribute, c, problem);
        if (n.kind != NodeKind::Junction)
            return problem = {false, "a condition on tank " + n.id + " has no HYDRAN equivalent"}, false;
        const int j = draft_.junction_of_node[size_t(it->second)];
        if (!junction_kept(draft_, j))
            return problem = {false, "junction " + n.id + " was left out of the network"}, false;
        c.subject = attribute == "DEMAND" ? RULE_JUNCTION_DEMAND : RULE_JUNCTION_GRADE;
        c.number = draft_.junctions[size_t(j)].number;
        return true;
    }

    // The INP link of that id and the pipe that carries its data; false,
    // with the reason, for a link not in the network or left out of it.
    bool kept_link(const std::string& id, int& link, int& pipe, RuleProblem& problem) const {
        const auto it = net_.link_index.find(id);
        if (it == net_.link_index.end()) return problem = {true, "link " + id + " is not in the network"}, false;
        pipe = draft_.pipe_of_link[size_t(it->second)];
        if (!pipe_kept(draft_, pipe)) return problem = {false, "link " + id + " was left out of the network"}, false;
        link = it->second;
        return true;
    }

    bool link_condition(const std::vector<std::string>& w, CardCondition& c, RuleProblem& problem) {
        int link = 0, pipe = 0;
        if (!kept_link(w[1], link, pipe, problem)) return false;
        const Link& l = net_.links[size_t(link)];
        const Pipe& p = draft_.pipes[size_t(pipe)];
        const std::string attribute = upper(w[2]);
        c.number = p.number;
        if (!relation_of(w[3], c.relation)) return problem = {true, "'" + w[3] + "' is no relation"}, false;
        if (attribute == "STATUS") {
            const std::string status = upper(w[4]);
            if (c.relation != RULE_EQUAL && c.relation != RULE_NOT_EQUAL)
                return problem = {true, "a status is compared with IS or NOT"}, false;
            if (status == "ACTIVE")
                return problem = {false, "the ACTIVE status of link " + l.id + " has no HYDRAN equivalent"}, false;
            if (status != "OPEN" && status != "CLOSED") return problem = {true, "'" + w[4] + "' is no status"}, false;
            c.subject = RULE_PIPE_STATUS;
            c.value = status == "OPEN" ? 1 : 0;
            return true;
        }
        double v = 0;
        if (!parse_number(w[4], v)) return problem = {true, "'" + w[4] + "' is not a number"}, false;
        if (attribute == "FLOW") {
            c.subject = RULE_PIPE_FLOW;
            c.value = v * net_.options.flow_scale;
            // A line that runs against its link: its flow has the other sign.
            if (draft_.reversed_links.count(l.id)) c.value = -c.value, c.relation = mirrored(c.relation);
            return true;
        }
        if (attribute != "SETTING") return problem = {true, "'" + w[2] + "' is no attribute of link " + l.id}, false;
        c.subject = RULE_PIPE_SETTING;
        if (!setting_of(pipe, l, v, c.value))
            return problem = {false, "a condition on the setting of link " + l.id + " has no HYDRAN equivalent"}, false;
        return true;
    }

    bool system_demand_condition(const std::vector<std::string>& w, CardCondition& c, RuleProblem& problem) const {
        double v = 0;
        if (w.size() < 4 || !relation_of(w[2], c.relation) || !parse_number(w[3], v))
            return problem = {true, "a SYSTEM DEMAND condition is a relation and a value"}, false;
        c.subject = RULE_SYSTEM_DEMAND;
        c.value = v * net_.options.flow_scale;
        return true;
    }

    bool rule_condition(const RuleClause& clause, CardCondition& c, RuleProblem& problem) {
        const std::vector<std::string>& w = clause.words;
        c.joined_by_or = clause.joined_by_or ? 1 : 0;
        const std::string object = upper(w[0]);
        if (object == "SYSTEM") {
            const std::string attribute = w.size() > 1 ? upper(w[1]) : "";
            double hours = 0;
            if (attribute == "DEMAND") return system_demand_condition(w, c, problem);
            if ((attribute != "TIME" && attribute != "CLOCKTIME") || w.size() < 4 || !relation_of(w[2], c.relation) ||
                !parse_hours(words_from(w, 3), 0, hours))
                return problem = {true, "a SYSTEM condition is SYSTEM TIME or CLOCKTIME, a relation and a time"}, false;
            c.subject = attribute == "TIME" ? RULE_TIME : RULE_CLOCK_TIME;
            c.value = attribute == "TIME" ? hours : std::fmod(hours, 24.0);
            c.clock_start = net_.options.start_clock;
            return true;
        }
        if (w.size() < 5) return problem = {true, "a condition is object, id, attribute, relation and value"}, false;
        if (is_node_object(object)) return node_condition(w, c, problem);
        if (is_link_object(object)) return link_condition(w, c, problem);
        return problem = {true, "'" + w[0] + "' is no object of a condition"}, false;
    }

    bool link_action(const std::string& id, const std::string& attribute, const std::string& value,
                               CardAction& a, RuleProblem& problem) {
        int link = 0, pipe = 0;
        if (!kept_link(id, link, pipe, problem)) return false;
        const Link& l = net_.links[size_t(link)];
        const Pipe& p = draft_.pipes[size_t(pipe)];
        a.pipe = p.number;
        const std::string word = upper(value);
        if (attribute == "STATUS" && word == "CLOSED") {
            a.code = RULE_CLOSE;
            return true;
        }
        // The peer takes an ACTIVE status, but acts on it nowhere.
        if (attribute == "STATUS" && word == "ACTIVE") {
            a.code = RULE_KEEP;
            return true;
        }
        if (attribute == "STATUS" && word == "OPEN") {
            if (p.prv || p.valve.kind == CARD_VALVE_PSV) {
                a.code = RULE_OPEN_FULLY;
                return true;
            }
            if (l.kind == LinkKind::Valve && valve_type_of(net_, l) != "TCV")
                return problem = {false, valve_type_of(net_, l) + " " + l.id + " opened fully has no HYDRAN equivalent"}, false;
            a.code = RULE_OPEN;
            // The peer starts a pump at its speed 1.
            if (l.kind == LinkKind::Pump) a.value = 1.0 / pump_data_speed(pipe);
            return true;
        }
        double v = 0;
        if (attribute != "SETTING" || !parse_number(value, v) || !std::isfinite(v) || v < 0)
            return problem = {true, "an action sets STATUS IS OPEN or CLOSED, or SETTING IS a number not below 0"}, false;
        if (l.kind == LinkKind::Valve && valve_type_of(net_, l) == "TCV") {
            a.code = RULE_MINOR_LOSS;
            a.value = v * tcv_widening(l, p);
            return true;
        }
        a.code = RULE_SETTING;
        if (!setting_of(pipe, l, v, a.value))
            return problem = {false, "a setting of link " + l.id + " has no HYDRAN equivalent"}, false;
        return true;
    }

    bool rule_action(const RuleClause& clause, CardAction& a, RuleProblem& problem) {
        const std::vector<std::string>& w = clause.words;
        if (w.size() < 5 || !is_link_object(upper(w[0])) || upper(w[3]) != "IS" ||
            (upper(w[2]) != "STATUS" && upper(w[2]) != "SETTING"))
            return problem = {true, "an action is LINK id STATUS or SETTING IS value"}, false;
        return link_action(w[1], upper(w[2]), w[4], a, problem);
    }

    // One rule of [RULES]; false, with the reason given, when it cannot be.
    bool build_rule(const InpRule& rule, CardRule& out) {
        out.priority = rule.priority;
        RuleProblem problem;
        int line = rule.line;
        bool built = true;
        for (const RuleClause& c : rule.conditions) {
            CardCondition cc;
            if (built && !rule_condition(c, cc, problem)) built = false, line = c.line;
            out.conditions.push_back(cc);
        }
        for (const auto& [from, to] : {std::pair{&rule.then_actions, &out.then_actions}, {&rule.else_actions, &out.else_actions}})
            for (const RuleClause& c : *from) {
                CardAction a;
                if (built && !rule_action(c, a, problem)) built = false, line = c.line;
                to->push_back(a);
            }
        if (!built) log_problem("RULES", line, rule.id, problem, "; the rule is left out");
        return built;
    }

    // A control that sets a speed or a valve setting: on a tank's level or a
    // junction's pressure, or (for a valve; a pump's speed goes with the change
    // sets) at a time.
    bool build_setting_control(const Control& ctl, CardRule& out) {
        out.kind = RULE_CONTROL;
        CardAction a;
        RuleProblem problem;
        CardCondition c;
        bool built = link_action(ctl.link, "SETTING", ctl.action, a, problem);
        if (built && ctl.timed) {
            c.subject = RULE_TIME;
            c.relation = RULE_EQUAL;
            c.value = ctl.time;
        } else if (built) {
            const Node& n = net_.nodes[size_t(net_.node_index.at(ctl.node))];
            const std::vector<std::string> words = {"NODE", ctl.node, n.kind == NodeKind::Tank ? "LEVEL" : "PRESSURE",
                                                    ctl.above ? ">=" : "<=", fmt(ctl.level)};
            built = node_condition(words, c, problem);
            // The level exactly as given, not through its text.
            if (built) c.value = n.kind == NodeKind::Tank ? n.elevation + ctl.level : n.elevation + head_of_pressure(net_, ctl.level);
        }
        if (!built) {
            log_problem("CONTROLS", ctl.line, ctl.link, problem, "; left out");
            return false;
        }
        out.conditions.push_back(c);
        out.then_actions.push_back(a);
        return true;
    }

    // A control at a clock time: its action every day at that time.
    bool build_clock_control(const Control& ctl, CardRule& out) {
        out.kind = RULE_CONTROL;
        CardAction a;
        RuleProblem problem;
        const std::string action = upper(ctl.action);
        const bool status = action == "OPEN" || action == "CLOSED";
        if (!link_action(ctl.link, status ? "STATUS" : "SETTING", ctl.action, a, problem)) {
            log_problem("CONTROLS", ctl.line, ctl.link, problem, "; left out");
            return false;
        }
        out.conditions.push_back({0, RULE_CLOCK_TIME, 0, RULE_EQUAL, ctl.time, net_.options.start_clock});
        out.then_actions.push_back(a);
        return true;
    }

    bool is_setting_control(const Control& c) const {
        const std::string action = upper(c.action);
        if (action == "OPEN" || action == "CLOSED") return false;
        const auto link = net_.link_index.find(c.link);
        // A pump's speed at a time goes with the change sets.
        double speed = 0;
        const bool pump = link != net_.link_index.end() && net_.links[size_t(link->second)].kind == LinkKind::Pump;
        return !(c.timed && pump && parse_number(c.action, speed) && speed >= 0);
    }
};

}  // namespace

void fill_rules(const InpNetwork& net_, const DraftSet& draft, CardSet& s, ImportLog& log) {
    RuleBuilder b{net_, draft, log};
    for (const Control& c : net_.controls) {
        CardRule rule;
        if (b.is_setting_control(c) && b.build_setting_control(c, rule)) s.rules.push_back(rule);
    }
    for (const Control& c : net_.clock_controls) {
        CardRule rule;
        if (b.build_clock_control(c, rule)) s.rules.push_back(rule);
    }
    for (const InpRule& r : net_.rules) {
        CardRule rule;
        if (b.build_rule(r, rule)) s.rules.push_back(rule);
    }
    if (s.rules.empty()) return;
    // The peer's rule step, a tenth of its hydraulic step unless given; its
    // rules are looked at within each hydraulic step.
    s.rule_step = net_.options.rule_step > 0 ? net_.options.rule_step : net_.options.hydraulic_step / 10.0;
    s.rule_step = std::min(s.rule_step, s.period);
}

}  // namespace hydran::inp
