// Coefficient formulas of one pipe, shared by the pipe input, the change
// records and the trial iteration. Single precision throughout, with the
// constants as the program has always used them.
#pragma once

#include <cmath>

namespace hydran {

// Hazen-Williams resistance K of h = K Q^1.85; D in ft or m.
inline float hw_resistance(float hw_constant, float length, float diameter, float c) {
    return hw_constant * length / (std::pow(diameter, 4.87f) * std::pow(c, 1.85f));
}

// The INP format's Hazen-Williams resistance K of h = K Q^1.852 (its
// exponents, and the constant of the unit system: 4.727 in ft and cfs).
inline float inp_hw_resistance(float hw_constant, float length, float diameter, float c) {
    return hw_constant * length / (std::pow(diameter, 4.871f) * std::pow(c, 1.852f));
}

// Starting Darcy-Weisbach friction factor from the roughness height
// (thousandths of the length unit) and the diameter.
inline float starting_friction_factor(float roughness, float diameter) {
    float lg = std::log10(roughness / (3700.0f * diameter) + 5.0e-5f);
    return 0.25f / (lg * lg);
}

// Darcy-Weisbach resistance K of h = K Q^2.
inline float dw_resistance(float dw_constant, float length, float f, float diameter) {
    float d5 = diameter * diameter * diameter * diameter * diameter;
    return dw_constant * length * f / d5;
}

// Minor loss coefficient Km of h = Km Q^2.
inline float minor_loss_coefficient(float dw_constant, float k, float diameter) {
    float d4 = diameter * diameter * diameter * diameter;
    return dw_constant * k / d4;
}

// First flow estimate: a mean velocity of 4 length units per second.
inline float first_flow_estimate(float diameter) { return 3.14f * diameter * diameter; }

}  // namespace hydran
