#include "inp/import_valves.h"

#include <algorithm>

namespace hydran::inp {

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
    if (l.status == "CLOSED") {
        p.card.type_code = 2;
    } else if (l.status == "OPEN") {
        // fully open: the valve's own minor loss only
    } else if (l.valve_type == "PRV") {
        double setting_head = head_of_pressure(net, l.setting);
        p.prv = true;
        p.prv_grade = downstream.elevation + setting_head;
        // A PRV closes against reverse flow: its line is a check valve too.
        p.card.type_code = 1;
        log.note("PRV " + l.id + " acts as a fixed grade of " + fmt(p.prv_grade) +
                 " at its downstream side whenever it passes flow (HYDRAN's PRV never opens fully);"
                 " its line is a check valve, closed against reverse flow");
    } else if (l.valve_type == "TCV") {
        p.card.minor_k += l.setting;
    } else if (log.approximate("VALVES", l.line, l.id, l.valve_type + " written as an open pipe")) {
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

}  // namespace hydran::inp
