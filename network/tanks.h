// The variable-level tanks as the model holds them: the pipe that joins a
// tank to the network, which end of it the tank is, and the tank states.
// Shared by the trials (the rule for full and empty tanks) and the period
// stepping (level update and step limitation).
#pragma once

#include "network/model.h"

namespace hydran {

// TankTable.status.
constexpr int TANK_NORMAL = 0;
constexpr int TANK_FULL = 1;
constexpr int TANK_EMPTY = 2;

// Tanks that the tables hold (a count beyond the capacity is cut to it).
inline int tank_limit(int count) { return count < MAXTANK ? count : MAXTANK; }

// The connecting pipe of tank k, 0 when the tank has no usable pipe (no
// such pipe, or no fixed grade end).
int tank_pipe(const Model& m, int k);
// +1 when the tank is at the pipe's second end, -1 at its first: turns the
// pipe's flow into a flow into the tank.
float tank_sign(const Model& m, int p);
// The junction at the network end of tank pipe p.
int tank_junction(const Model& m, int p);

}  // namespace hydran
