#include "inp/import_valves.h"

#include <algorithm>
#include <vector>

#include "inp/import_repairs.h"

namespace hydran::inp {

namespace {

// A GPV: its curve of head loss against flow, in the card set's flow unit;
// the peer's GPV loses that head and no minor loss of its own.
void build_gpv(const InpNetwork& net, const Link& l, Pipe& p, ImportLog& log) {
    auto it = net.curves.find(l.curve);
    if (it == net.curves.end() || it->second.size() < 2) {
        log.refuse("VALVES", l.line, l.id,
                   "GPV curve " + l.curve + (it == net.curves.end() ? " not found" : " has fewer than 2 points"));
        return;
    }
    p.valve = {0, CARD_VALVE_GPV, 0, {}};
    double last = 0;
    for (const auto& [flow, head] : it->second) {
        if ((!p.valve.curve.empty() && !(flow > last)) || flow < 0 || head < 0) {
            log.refuse("CURVES", 0, l.curve, "GPV " + l.id + ": flows must rise from 0 or more and head losses be 0 or more");
            return;
        }
        last = flow;
        p.valve.curve.push_back({flow * net.options.flow_scale, head});
    }
    p.card.minor_k = 0;
}

}  // namespace

double valve_record_setting(const InpNetwork& net, const Link& l, int kind, double setting) {
    if (kind == CARD_VALVE_FCV) return setting * net.options.flow_scale;
    if (kind == CARD_VALVE_PSV) return net.nodes[size_t(l.from_node)].elevation + head_of_pressure(net, setting);
    return head_of_pressure(net, setting);
}

void build_valve(const InpNetwork& net, const LinkIndex& index, const Link& l, const Node& downstream, Pipe& p,
                 ImportLog& log) {
    // The shortest length a pipe record holds: the peer's valve loses its
    // minor loss and nothing else, and a pipe of a few metres would lose
    // head by friction too, enough to move the flow through a fully open
    // valve between two tanks of nearly the same level. Not none: a line
    // without loss has no flow solution in a loop of such lines, and a
    // closed one would carry no head difference to the grades of the report.
    p.card.length = 0.01;
    p.card.diameter = l.diameter;
    p.card.roughness = short_roughness(net);
    p.card.minor_k = l.minor;
    const std::string type = valve_type_of(net, l);
    if (l.status == "CLOSED") {
        p.card.type_code = 2;
    } else if (type == "GPV") {
        // Open or not, the peer's GPV loses the head of its curve.
        build_gpv(net, l, p, log);
    } else if (l.status == "OPEN") {
        // fully open: the valve's own minor loss only
    } else if (type == "PRV") {
        double setting_head = head_of_pressure(net, l.setting);
        p.prv = true;
        p.prv_grade = downstream.elevation + setting_head;
        // A PRV closes against reverse flow: its line is a check valve too.
        p.card.type_code = 1;
        log.note("PRV " + l.id + " acts as a fixed grade of " + fmt(p.prv_grade) +
                 " at its downstream side while it holds its setting, and stands fully open while the grade"
                 " upstream is below it; its line is a check valve, closed against reverse flow");
    } else if (type == "TCV") {
        // The peer's TCV loses the coefficient of its setting in place of
        // its own minor loss.
        p.card.minor_k = l.setting;
    } else if (type == "FCV") {
        p.valve = {0, CARD_VALVE_FCV, valve_record_setting(net, l, CARD_VALVE_FCV, l.setting), {}};
    } else if (type == "PBV") {
        // A PBV set at 0 is an open valve to the peer.
        if (l.setting != 0) p.valve = {0, CARD_VALVE_PBV, valve_record_setting(net, l, CARD_VALVE_PBV, l.setting), {}};
    } else if (type == "PSV" && p.end1 >= 0 && p.end2 >= 0) {
        // The mirror of the PRV: a fixed grade at its upstream side.
        const double grade = valve_record_setting(net, l, CARD_VALVE_PSV, l.setting);
        p.valve = {0, CARD_VALVE_PSV, grade, {}};
        p.card.type_code = 1;
        log.note("PSV " + l.id + " holds a grade of " + fmt(grade) +
                 " at its upstream side while it holds its setting, and stands fully open while the grade"
                 " downstream is above it; its line is a check valve, closed against reverse flow");
    } else if (log.approximate("VALVES", l.line, l.id,
                               std::string(type == "PSV" ? "at a reservoir or tank: " : "") + type +
                                   " written as an open pipe")) {
    }
    // The peer's open valve loses only its minor loss: the short pipe is
    // as wide as the widest pipe at its ends, its loss coefficient
    // scaled to give the valve's loss at the same flow.
    double wide = std::max({l.diameter, widest_at(net, index, l.from_node), widest_at(net, index, l.to_node)});
    if (l.diameter > 0 && wide > l.diameter) {
        double r = wide / l.diameter;
        p.card.minor_k *= r * r * r * r;
        p.card.diameter = wide;
    }
}

void settle_psv_lines(DraftSet& draft, ImportLog& log) {
    for (bool changed = true; changed;) {
        changed = false;
        const std::vector<char> fed = fed_junctions(draft);
        for (Pipe& p : draft.pipes) {
            if (p.dropped || !holds_psv(p) || (fed[size_t(p.end1)] && fed[size_t(p.end2)])) continue;
            p.valve = {};
            p.card.type_code = 0;
            changed = true;
            log.approximate("VALVES", 0, p.id, "alone feeding a part of the network: PSV written as an open pipe");
        }
    }
}

}  // namespace hydran::inp
