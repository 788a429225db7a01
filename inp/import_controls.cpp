#include "inp/import_controls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace hydran::inp {

namespace {

// Whether a level control's condition holds at its tank's initial level.
// The peer's level tests include the level itself.
bool holds_at_initial_level(const Control& c, const Node& tank) {
    return c.above ? tank.init >= c.level - 1e-6 : tank.init <= c.level + 1e-6;
}

}  // namespace

// The controls of the network at one time: time controls that have acted by
// then, in time order, and level controls on the tanks' initial levels.
void apply_controls_at(InpNetwork& net, double hours, ImportLog& log) {
    std::vector<const Control*> timed;
    for (const Control& c : net.controls)
        if (c.timed && c.time <= hours + 1e-9) timed.push_back(&c);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Control* a, const Control* b) { return a->time < b->time; });
    for (const Control* c : timed) apply_status(net.links[size_t(net.link_index.at(c->link))], c->action);
    for (const Control& c : net.controls) {
        if (c.timed) continue;
        const Node& n = net.nodes[size_t(net.node_index.at(c.node))];
        if (n.kind != NodeKind::Tank) {
            log.note("control at line " + std::to_string(c.line) +
                 " on the pressure of junction " + n.id + " not evaluated for a single time");
            continue;
        }
        if (hours > 0)
            log.note("control at line " + std::to_string(c.line) + " evaluated on tank " + n.id +
                 "'s initial level, not its level at hour " + fmt(hours));
        if (holds_at_initial_level(c, n)) apply_status(net.links[size_t(net.link_index.at(c.link))], c.action);
    }
}

// An EPS starts from the timed controls at time 0 and, as the peer tests
// its level controls before the first solution, from the level controls
// whose condition holds at the tanks' initial levels: a tank that starts
// exactly at a control's level (C-Town's T2 at 0.5 m with "V2 OPEN IF T2
// BELOW .5") has its link in the controlled state from the start. The
// others come as change sets and switches.
void apply_controls_at_start(InpNetwork& net, ImportLog& log) {
    for (const Control& c : net.controls)
        if (c.timed && c.time <= 1e-9) apply_status(net.links[size_t(net.link_index.at(c.link))], c.action);
    for (const Control& c : net.controls) {
        if (c.timed) continue;
        const Node& n = net.nodes[size_t(net.node_index.at(c.node))];
        std::string action = upper(c.action);
        if (n.kind != NodeKind::Tank || (action != "OPEN" && action != "CLOSED") || !holds_at_initial_level(c, n))
            continue;
        Link& l = net.links[size_t(net.link_index.at(c.link))];
        std::string before = l.status;
        apply_status(l, c.action);
        if (l.status != before)
            log.note("link " + l.id + " starts " + upper(l.status) + ": its control at line " + std::to_string(c.line) +
                 " holds at tank " + n.id + "'s initial level");
    }
}

}  // namespace hydran::inp
