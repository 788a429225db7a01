// The open lines of PRVs and PSVs under the INP format's laws: a valve
// whose grades leave it nothing to hold stands fully open, as the peer's
// does, and passes its flow as a plain line with the valve's own loss.
// That line is one more line of the equations, from the valve's upstream
// junction to its downstream one, closed while the valve holds its grade
// or is closed (solver/pressure_valves.h decides). The lines stand after
// the pipes of the data set, before any demand lines, one for each valve;
// no report lists them.
#pragma once

#include <cstddef>

#include "network/model.h"

namespace hydran {

// Adds the open lines of a data set under the INP format's laws, once,
// before its equation structure is made; none for other data sets, for a
// structure read from or written to an equation file, or for one with
// data errors.
void add_open_lines(Model& m);

// The OpenLine entry whose valve line is p, or nullptr.
inline OpenLine* open_line_of_valve(Model& m, int p) {
    if (p < 0 || std::size_t(p) >= m.open_line_pair.size() || m.open_line_pair[std::size_t(p)] == 0) return nullptr;
    return &m.open_lines[std::size_t(m.open_line_pair[std::size_t(p)] - 1)];
}

inline const OpenLine* open_line_of_valve(const Model& m, int p) {
    if (p < 0 || std::size_t(p) >= m.open_line_pair.size() || m.open_line_pair[std::size_t(p)] == 0) return nullptr;
    return &m.open_lines[std::size_t(m.open_line_pair[std::size_t(p)] - 1)];
}

}  // namespace hydran
