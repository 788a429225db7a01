// The hydraulic law of one pipe element: friction loss (Hazen-Williams or
// Darcy-Weisbach), minor loss and pump head, its slope, the Newton tangent
// that the loop rows carry, the head difference of a closed pipe turned
// back into a flow, and the Darcy-Weisbach friction-factor update.
// Single precision throughout, with the program's constants.
#pragma once

#include "network/model.h"

namespace hydran {

// Head gained by pump `k` at flow magnitude q > 0, and the pump's part of
// the slope (minus dHp/dq).
float pump_head(const Model& m, int k, float q);
float pump_slope(const Model& m, int k, float q);

// Parts of the head loss of pipe p at flow magnitude q.
float friction_loss(const Model& m, int p, float q);
float minor_loss(const Model& m, int p, float q);

// Head lost along open pipe p in the direction of flow (friction + minor
// loss - pump head) at flow magnitude q > 0, and its derivative in q.
float head_loss(const Model& m, int p, float q);
float head_slope(const Model& m, int p, float q);

// The term pipe p contributes to a loop row in which it stands with sign
// +1: the coefficient of its variable and the constant that moves to the
// right-hand side. A row with sign -1 negates both.
struct LinearTerm {
    float coefficient;
    float constant;
};

// Newton tangent of the signed head loss of pipe p at its current flow.
// A pump line with no positive flow first takes the starting estimate
// 3.14 D^2 (a pump never enters the equations running backwards), and a
// curve pump line becomes a check valve. A closed pipe, or an open one at
// zero flow, contributes 1 and nothing to the right-hand side.
LinearTerm linearise_pipe(Model& m, int p);

// The flow that closed pipe p would carry under the head difference x
// across it (friction term only). A pipe without friction (zero length)
// would carry any flow: it takes its minor loss instead, or else its
// first flow estimate, with the sign of x.
float equivalent_flow(const Model& m, int p, float x);

// Darcy-Weisbach friction factor at Reynolds number re for roughness
// height e (thousandths of the length unit) and diameter d. Laminar below
// Re 2000 (capped at 8), Swamee-Jain above; no transition zone.
float friction_factor(float re, float e, float d);

// The friction factor of the INP format's Darcy-Weisbach law, as the peer
// solver takes it: 64/Re in laminar flow (below Re 2000, capped at 8 as
// above), Swamee-Jain in turbulent flow (above Re 4000), and between them
// the cubic in Re that meets both laws in value and slope.
float inp_friction_factor(float re, float e, float d);

// New resistance of open pipe p after a solve gave it flow qn != 0; acts
// only with a Darcy-Weisbach viscosity (>= 1.0E-8). Returns false, leaving
// the resistance as it was, when the friction factor is not a finite
// positive number (roughness or diameter outside the formula's domain).
// A zero length keeps a zero resistance.
bool update_friction(Model& m, int p, float qn);

// What in the element data of pipe p leaves its head loss without a
// finite value, if anything. A zero length is none of these: it gives a
// zero friction loss under either law.
enum class ElementFault {
    None,
    Diameter,        // zero or negative
    Length,          // negative
    HazenWilliamsC,  // zero or negative
    Roughness,       // outside the domain of the friction-factor formula
    MinorLoss,       // negative minor-loss coefficient
    Resistance,      // no finite resistance for another reason
    Pump,            // pump coefficients without a finite value
};
ElementFault element_data_fault(const Model& m, int p);

// True when the element data of pipe p give finite head losses.
bool element_data_usable(const Model& m, int p);

// True when open pipe p loses no head at any flow: zero resistance (zero
// length), no minor loss and no pump.
bool loses_no_head(const Model& m, int p);

}  // namespace hydran
