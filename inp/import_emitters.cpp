// Emitters: junctions that discharge to the atmosphere through an orifice,
// with an outflow of C·p^0.5 at pressure p. HYDRAN has no such outflow,
// but a pipe from the junction to a fixed grade at the junction's own
// elevation, with a minor loss K and negligible friction, passes exactly
// such a flow: its head loss K·v²/2g is the pressure head, so the flow
// grows with the square root of the pressure. K is chosen from the pipe's
// diameter and the coefficient, both written so that they read back as
// themselves.
#include "inp/import_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "network/input.h"
#include "network/model.h"

namespace hydran::inp {

namespace {

// The minor loss coefficient of an emitter pipe of coefficient `c` (flow
// units of the INP file per pressure unit^0.5) in the card set's `units`,
// and the pipe's diameter in those units, chosen so that K is near 10,000:
// large enough for five significant digits in the record, and a pipe wide
// enough that its friction over 0.01 ft or m is nothing beside its minor
// loss.
double emitter_minor_loss(const InpNetwork& net, double c, const Model& units, double& diameter) {
    // The pressure head of a pipe flow q (card units) in the emitter:
    // (q / flow_scale / c)² pressure units; the minor loss: dw·K/D⁴·(q/ff)².
    const double per_pressure = head_of_pressure(net, 1.0);
    const double scale = double(units.flow_factor) / (c * net.options.flow_scale);
    const double k_per_d4 = per_pressure * scale * scale / double(units.dw_constant);
    const double target = 10000.0;
    double d = std::pow(target / k_per_d4, 0.25) * double(units.diameter_factor);
    char written[32];
    std::snprintf(written, sizeof written, "%.2f", std::max(d, 0.01));
    diameter = std::stod(written);
    const double d_internal = diameter / double(units.diameter_factor);
    return k_per_d4 * d_internal * d_internal * d_internal * d_internal;
}

}  // namespace

void build_emitters(const InpNetwork& net, DraftSet& draft, ImportLog& log) {
    // The card set's unit constants, as the program's input sets them.
    Model units;
    units.unit_code = net.options.unit_code;
    units.specific_gravity = float(net.options.specific_gravity);
    set_unit_constants(units);
    int count = 0;
    for (std::size_t k = 0; k < net.nodes.size(); ++k) {
        const Node& n = net.nodes[k];
        if (n.emitter == 0) continue;
        const int junction = draft.junction_of_node[k];
        if (!junction_kept(draft, junction)) continue;  // left out, noted
        if (std::fabs(net.options.emitter_exponent - 0.5) > 1e-9 &&
            !log.approximate("EMITTERS", n.emitter_line, n.id,
                         "emitter exponent " + fmt(net.options.emitter_exponent) +
                             " written as 0.5 (HYDRAN's minor loss goes with the square of the flow)"))
            continue;
        Pipe e;
        e.end1 = junction;
        e.end2 = -1;
        e.made = "emitter of junction " + n.id;
        e.card.type_code = net.options.emitter_backflow ? 0 : 1;
        e.card.length = 0.01;
        e.card.roughness = short_roughness(net);
        e.card.minor_k = emitter_minor_loss(net, n.emitter, units, e.card.diameter);
        if (e.card.minor_k >= 999999.0) {
            log.refuse("EMITTERS", n.emitter_line, n.id,
                   "emitter coefficient " + fmt(n.emitter) + " too small for a pipe record's minor loss");
            continue;
        }
        e.card.fixed_grade = n.elevation;
        add_pipe(draft, e);
        ++count;
    }
    if (count)
        log.note("emitters at " + std::to_string(count) + (count == 1 ? " junction" : " junctions") +
             " written as pipes to a fixed grade at the junction's elevation, whose minor loss "
             "passes the emitter's flow C·p^0.5" +
             (net.options.emitter_backflow ? " (both ways, as EPANET's emitters with backflow)" : " (check valves: no backflow)"));
}

}  // namespace hydran::inp
