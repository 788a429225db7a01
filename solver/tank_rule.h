// The lines of full and empty tanks in the trials.
#pragma once

#include "network/model.h"

namespace hydran {

// After each trial: the line of a full tank stays closed while the network
// would push water into it and reopens as soon as it would deliver water;
// an empty tank's line the other way. A change sets topology_changed.
void apply_tank_limits_in_trial(Model& m);

}  // namespace hydran
