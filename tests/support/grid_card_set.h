// The grids of the scaling benchmark as the data file of a large network is
// written: through the converter's card writer, which gives a network of
// more than 9,999 junctions wide node fields (a W in column 2 of the
// control record), so that its junctions keep their plain numbers row by
// row. Grids within 9,999 junctions keep the data files grid_data_set
// writes, and with them their reports.
#pragma once

#include <string>

#include "inp/card_set.h"
#include "tests/support/grid_data_set.h"

namespace hydran::testing {

inline inp::CardSet grid_card_set(const GridSpec& g) {
    const GridNetwork n = grid_network(g);
    inp::CardSet s;
    s.eps = g.eps;
    s.unit_code = 1;
    s.echo_level = 1;  // no echo of the data, as grid_data_set writes it
    s.title[0] = "GENERATED GRID FOR THE PEER COMPARISON";
    for (size_t i = 0; i < n.pipes.size(); ++i) {
        const GridPipe& p = n.pipes[i];
        inp::CardPipe c;
        c.node1 = p.n1;
        c.node2 = p.n2;
        c.length = p.length;
        c.diameter = p.diameter;
        c.roughness = n.roughness;
        c.fixed_grade = p.grade;
        c.number = int(i) + 1;
        if (p.pump) {
            // shutoff 333.33 ft, 250 ft at 1500 GPM, 0 ft at 3000 GPM
            c.pump_field = -1;
            c.points = {{333.33, 0.0}, {250.0, 1500.0}, {0.0, 3000.0}};
        }
        s.pipes.push_back(c);
    }
    for (int j : n.numbers) s.junctions.push_back({j, n.demand, n.elevation});
    if (g.eps) {
        s.duration = 24.0;
        s.period = 1.0;
        for (const GridTank& t : n.tanks) s.tanks.push_back({t.pipe, t.high, t.low, t.diameter, {}});
    }
    return s;
}

// The data file of a grid; empty when the card writer refuses it.
inline std::string grid_data_file(const GridSpec& g) {
    if (g.rows * g.cols <= 9999) return grid_data_set(g);
    std::string text, error;
    return inp::write_card_images(grid_card_set(g), text, error) ? text : std::string();
}

}  // namespace hydran::testing
