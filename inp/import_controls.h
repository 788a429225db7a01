// The INP controls as the link states a data set starts from: the network
// at one time, or an EPS at its start (the controls that act later become
// its change sets and switches, import_eps.cpp).
#pragma once

#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The controls at `hours`: the time controls that have acted by then, in
// time order, and the level controls on the tanks' initial levels.
void apply_controls_at(InpNetwork& net, double hours, ImportLog& log);
// The controls at the start of an EPS.
void apply_controls_at_start(InpNetwork& net, ImportLog& log);

}  // namespace hydran::inp
