/*
 * Turns the network's untimed open and close controls into switches of the draft. The controls are
 * first gathered by link and node, each threshold as a grade, and each group then gives at most
 * one switch. Tank junctions and link pipes must already be in the draft, since they are looked up
 * there.
 */
#include "inp/import_switches.h"

#include <map>
#include <string>
#include <utility>

#include "inp/inp_file.h"

namespace hydran::inp {

namespace {

void add_switch(const InpNetwork& net, const std::string& link, const std::string& node, int line,
                std::map<std::string, double>& r, DraftSet& draft, ImportLog& log) {
    int type = 0;
    double close = 0, reopen = 0;
    // Type 1 closes on a high grade and type 2 on a low one; a lone OPEN or CLOSED control makes
    // no switch.
    if (r.count("CLOSED ABOVE") && r.count("OPEN BELOW")) {
        type = 1, close = r["CLOSED ABOVE"], reopen = r["OPEN BELOW"];
    } else if (r.count("CLOSED BELOW") && r.count("OPEN ABOVE")) {
        type = 2, close = r["CLOSED BELOW"], reopen = r["OPEN ABOVE"];
    } else {
        log.approximate("CONTROLS", line, link, "a control on node " + node + " that is not an open/close pair; left out");
        return;
    }
    const int pipe = pipe_of_link(draft, net, link);
    if (!pipe_kept(draft, pipe)) return;
    int junction = -1;
    const Node& n = net.nodes[size_t(net.node_index.at(node))];
    if (n.kind == NodeKind::Tank && draft.tank_junction.count(node)) {
        junction = draft.tank_junction.at(node);
        if (draft.junctions[size_t(junction)].id != n.id)
            log.note("switch of link " + link + " reads tank " + node + "'s level at junction " +
                     draft.junctions[size_t(junction)].id + ", at the other end of its pipe");
    } else if (n.kind == NodeKind::Junction) {
        junction = junction_of(draft, net, net.node_index.at(node), 0.0);
    } else {
        log.approximate("CONTROLS", line, link, "a control on reservoir " + node + "; left out");
        return;
    }
    CardSwitch s;
    s.pipe = pipe;
    s.junction = junction;
    s.type = type;
    // The first switching grade must suit the pipe's state at the start.
    bool starts_closed = draft.pipes[size_t(pipe)].card.type_code == 2;
    // The grade that ends the starting state goes first: with close 120 and reopen 105, an open
    // pipe gets 120, 105 and a closed one 105, 120.
    s.value1 = starts_closed ? reopen : close;
    s.value2 = starts_closed ? close : reopen;
    draft.switches.push_back(s);
}

}  // namespace

void build_switches(const InpNetwork& net, DraftSet& draft, ImportLog& log) {
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> pairs;
    std::map<std::pair<std::string, std::string>, int> line_of;
    for (const Control& c : net.controls) {
        if (c.timed) continue;
        std::string action = upper(c.action);
        if (action != "OPEN" && action != "CLOSED") continue;  // a control record (import_rules.h)
        const Node& n = net.nodes[size_t(net.node_index.at(c.node))];
        // A tank's level counts from its elevation, so level 20 at elevation 100 is grade 120; a
        // pressure becomes head first.
        double grade = n.kind == NodeKind::Tank ? n.elevation + c.level : n.elevation + head_of_pressure(net, c.level);
        // A later control with the same link, node, action and side replaces the earlier grade.
        pairs[{c.link, c.node}][action + (c.above ? " ABOVE" : " BELOW")] = grade;
        line_of[{c.link, c.node}] = c.line;
    }
    for (auto& [key, grades] : pairs) add_switch(net, key.first, key.second, line_of[key], grades, draft, log);
}

}  // namespace hydran::inp
