// Element law of one pipe: friction-factor regimes, pump curve and its
// tangent, the Newton tangent with the pump-flow floor, the equivalent
// flow of a closed pipe, and data outside the formulas' domain.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "network_fixture.h"
#include "solver/hydraulics.h"

using namespace hydran;

namespace {

// Checks the single-precision pipe and pump functions against the same formulas worked out
// independently in double. The friction tests compare with the turbulent formula below, and the
// linearisation tests with a reference tangent that takes its pump heads from the fixture's
// double-precision law. Most tests build a model holding one pipe at index 1, overwrite the table
// fields that matter and then call the function. Some of those calls write to the tables
// themselves, so a reference that reads the tables has to be computed after the call.
double swamee_jain(double re, double e, double d) {
    double lg = std::log10(e / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
    return 0.25 / (lg * lg);
}

TEST(FrictionFactor, RegimesAroundTheLaminarLimitAndTheCap) {
    const float e = 0.5f, d = 1.0f;
    EXPECT_EQ(friction_factor(2000.0f, e, d), 64.0f / 2000.0f);  // laminar at exactly 2000
    EXPECT_NEAR(friction_factor(2000.5f, e, d), swamee_jain(2000.5, e, d), 1e-6);
    // The laminar value at 2000 is 0.032, while the turbulent formula gives about 0.052 just above
    // it, so 0.04 separates the two branches.
    EXPECT_GT(friction_factor(2000.5f, e, d), 0.04f);  // a step, no transition zone
    EXPECT_NEAR(friction_factor(1.0e6f, e, d), swamee_jain(1.0e6, e, d), 1e-6);
    EXPECT_EQ(friction_factor(100.0f, e, d), 0.64f);
    EXPECT_EQ(friction_factor(8.0f, e, d), 8.0f);
    EXPECT_EQ(friction_factor(8.5f, e, d), 64.0f / 8.5f);
    // Uncapped, 64 / 2 would be 32. The cap of 8 takes over from Re = 8 downwards and also avoids
    // the division by zero at Re = 0.
    EXPECT_EQ(friction_factor(2.0f, e, d), 8.0f);
    EXPECT_EQ(friction_factor(0.0f, e, d), 8.0f);
}

// The INP format's law: laminar and turbulent as above (but turbulent only
// from Re 4000), and between them Dunlop's cubic in R = Re/2000, written
// here in double from its published coefficients on Swamee-Jain's value FA
// at Re 4000 (Y2 the argument of its logarithm, Y3 = -2 log10 Y2) and FB,
// which carries Swamee-Jain's slope there: X1 = 7FA - FB,
// X2 = 0.128 - 17FA + 2.5FB, X3 = -0.128 + 13FA - 2FB, X4 = 0.032 - 3FA + 0.5FB.
double dunlop(double re, double e, double d) {
    const double y2 = e / (3700.0 * d) + 5.74 / std::pow(4000.0, 0.9);
    const double y3 = -2.0 / std::log(10.0) * std::log(y2);
    const double fa = 1.0 / (y3 * y3);
    const double ac = -2.0 * 0.9 * 2.0 / std::log(10.0) * 5.74 / std::pow(4000.0, 0.9);
    const double fb = (2.0 + ac / (y2 * y3)) * fa;
    const double r = re / 2000.0;
    const double x1 = 7.0 * fa - fb, x2 = 0.128 - 17.0 * fa + 2.5 * fb, x3 = -0.128 + 13.0 * fa - 2.0 * fb,
                 x4 = 0.032 - 3.0 * fa + 0.5 * fb;
    return x1 + r * (x2 + r * (x3 + r * x4));
}

TEST(FrictionFactor, InpLawHasATransitionZoneBetweenLaminarAndTurbulent) {
    struct Case {
        float re, e, d;
        double expected;
    } cases[] = {
        {1000.0f, 0.5f, 1.0f, 0.064},
        {1999.0f, 0.5f, 1.0f, 64.0 / 1999.0},
        {5.0f, 0.5f, 1.0f, 8.0},  // the cap, as in the program's own law
        {2000.0f, 0.5f, 1.0f, 0.032},
        {2500.0f, 0.5f, 1.0f, dunlop(2500.0, 0.5, 1.0)},
        {3000.0f, 0.5f, 1.0f, dunlop(3000.0, 0.5, 1.0)},
        {3900.0f, 5.0f, 0.5f, dunlop(3900.0, 5.0, 0.5)},
        {4000.0f, 0.5f, 1.0f, swamee_jain(4000.0, 0.5, 1.0)},
        {4001.0f, 0.5f, 1.0f, swamee_jain(4001.0, 0.5, 1.0)},
        {1.0e6f, 0.5f, 1.0f, swamee_jain(1.0e6, 0.5, 1.0)},
    };
    // To the single precision of the program's arithmetic: a cubic that met
    // the laws in value only, or the turbulent law from Re 2000, is off by
    // thousands of times more.
    for (const Case& c : cases) EXPECT_NEAR(inp_friction_factor(c.re, c.e, c.d), c.expected, 5e-7 * c.expected) << c.re;
}

// One pipe of 1000 ft, 1 ft diameter, in a model of the given law.
struct OnePipe {
    std::unique_ptr<Model> m = fixture::new_model();
    // A negative viscosity keeps the one that belongs to the law. An override must be in place
    // before the pipe data are set, because the fixture picks the resistance formula by whether
    // the viscosity is above zero.
    explicit OnePipe(fixture::Law law, float viscosity = -1.0f) {
        fixture::set_units(*m, fixture::Units::US, law);
        if (viscosity >= 0.0f) m->viscosity = viscosity;
        fixture::set_pipe_data(*m, 1, {0, 1, 1000.0f, 1.0f, law == fixture::Law::DarcyWeisbach ? 0.5f : 100.0f, 3.0f});
    }
    Model& operator*() { return *m; }
};

TEST(FrictionUpdate, ActsOnlyWithADarcyWeisbachViscosity) {
    struct Case {
        fixture::Law law;
        float viscosity;
        bool updates;
    } cases[] = {
        {fixture::Law::HazenWilliams, 0.0f, false},
        {fixture::Law::DarcyWeisbach, 5.0e-9f, false},  // n = 2 with the starting factor
        {fixture::Law::DarcyWeisbach, 1.0e-8f, true},
        {fixture::Law::DarcyWeisbach, 1.2e-5f, true},
    };
    for (const auto& c : cases) {
        OnePipe pipe(c.law, c.viscosity);
        Model& m = *pipe;
        float before = m.PipeTable.resistance[1];
        // True also covers the cases where nothing is updated; false is kept for refused data. The
        // negative flow checks that the Reynolds number is formed from the magnitude.
        ASSERT_TRUE(update_friction(m, 1, -2.0f));
        if (!c.updates) {
            EXPECT_EQ(m.PipeTable.resistance[1], before);
            continue;
        }
        // With a diameter of 1 the divisions by d and d^5 drop out. For viscosity 1.2e-5, Re is
        // about 212,000, the factor about 0.0188 and the resistance about 0.474.
        double re = 1.274 * 2.0 / (double(c.viscosity) * 1.0);
        double k = 0.02517 * 1000.0 * swamee_jain(re, 0.5, 1.0);
        EXPECT_NEAR(m.PipeTable.resistance[1], k, 1e-5 * k) << c.viscosity;
    }
}

TEST(FrictionUpdate, RoughnessOutsideTheLogarithmsDomainIsRefused) {
    // Argument below zero; argument exactly 1 (a logarithm of zero).
    for (auto [e, flow] : {std::pair{-37000.0f, 5.0f}, std::pair{3700.0f, 1.0e30f}}) {
        // With e = -37000 the argument is about -10. With e = 3700 the first term is exactly 1 and
        // the huge flow makes the second vanish in rounding, so the squared logarithm would be a
        // zero divisor.
        OnePipe pipe(fixture::Law::DarcyWeisbach);
        Model& m = *pipe;
        m.PipeTable.roughness[1] = e;
        float before = m.PipeTable.resistance[1];
        EXPECT_FALSE(update_friction(m, 1, flow)) << e;
        EXPECT_EQ(m.PipeTable.resistance[1], before);
    }
}

TEST(ElementData, UnusableDataAreRecognised) {
    OnePipe pipe(fixture::Law::HazenWilliams);
    Model& m = *pipe;
    EXPECT_TRUE(element_data_usable(m, 1));
    // NaN makes every ordered comparison false, so a check written as "reject if x <= 0" would let
    // it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::pair<hydran::Table<float> PipeTableT::*, float> bad[] = {
        {&PipeTableT::diameter, 0.0f}, {&PipeTableT::resistance, 0.0f},
        {&PipeTableT::resistance, inf}, {&PipeTableT::resistance, nan},
        {&PipeTableT::minor_coef, -1.0f}, {&PipeTableT::minor_coef, nan},
    };
    for (auto [field, value] : bad) {
        // A fresh model for each entry keeps one bad field from hiding whether the next is
        // detected.
        OnePipe p2(fixture::Law::HazenWilliams);
        ((*p2).PipeTable.*field)[1] = value;
        EXPECT_FALSE(element_data_usable(*p2, 1)) << value;
    }
    m.PipeTable.pump_index[1] = 1;
    m.PumpTable.exponent[1] = nan;
    EXPECT_FALSE(element_data_usable(m, 1));
}

// A curve pump whose stored tangent differs from the curve, so that the
// branch taken shows in the value.
TEST(PumpHead, CurveBelowTheThirdPointTangentFromItOn) {
    auto mp = fixture::new_model();
    Model& m = *mp;
    auto& t = m.PumpTable;
    t.shutoff_head[1] = 100.0f, t.coef[1] = 2.0f, t.exponent[1] = 1.5f;
    t.max_flow[1] = 4.0f, t.slope[1] = -7.0f, t.intercept[1] = 120.0f;
    // The largest float below the limit: the curve gives 100 - 2 * 8 = 84 there, the stored
    // tangent 120 - 28 = 92 at the limit itself. The slopes are 6 and 7, returned as positive
    // numbers although the head falls with flow.
    const float qmax = 4.0f, below = std::nextafter(qmax, 0.0f);
    EXPECT_FLOAT_EQ(pump_head(m, 1, qmax), 120.0f - 7.0f * 4.0f);
    EXPECT_FLOAT_EQ(pump_slope(m, 1, qmax), 7.0f);
    EXPECT_NEAR(pump_head(m, 1, below), 100.0 - 2.0 * std::pow(4.0, 1.5), 1e-4);
    EXPECT_NEAR(pump_slope(m, 1, below), 2.0 * 1.5 * std::pow(4.0, 0.5), 1e-5);
    // Constant power: P * power_factor / q and its slope.
    t.exponent[2] = 0.0f, t.power[2] = 10.0f;
    EXPECT_NEAR(pump_head(m, 2, 2.0f), 10.0 * 8.814 / 2.0, 1e-4);
    EXPECT_NEAR(pump_slope(m, 2, 2.0f), 10.0 * 8.814 / 4.0, 1e-4);
}

// Newton tangent of the signed head loss, in double from the formulas.
struct Tangent {
    double coefficient, constant;
};
// The line is written so that coefficient * Q - constant equals the signed head loss at the given
// flow. For h = q^2 and Q = -3 the coefficient is 6 and the constant -9, giving -18 + 9 = -9. The
// coefficient is the same in both directions; only the constant changes sign.
Tangent tangent64(const Model& m, int p, double flow) {
    double q = std::fabs(flow), n = m.headloss_exponent, k = m.PipeTable.resistance[p],
           km = m.PipeTable.minor_coef[p];
    double h = k * std::pow(q, n) + km * q * q, g = n * k * std::pow(q, n - 1) + 2 * km * q;
    if (int pump = m.PipeTable.pump_index[p]) {
        fixture::Law64 law{m};
        double hp = law.pump_head(pump, q), dq = 1e-6 * q;
        h -= hp;
        // The pump head is subtracted from the losses, so its falling curve adds to the
        // coefficient.
        g -= (law.pump_head(pump, q + dq) - law.pump_head(pump, q - dq)) / (2 * dq);
    }
    return {g, (flow < 0 ? -1 : 1) * (g * q - h)};
}

TEST(Linearisation, TangentOfOrdinaryPipeInBothDirections) {
    for (float flow : {2.5f, -2.5f}) {
        OnePipe pipe(fixture::Law::HazenWilliams);
        Model& m = *pipe;
        m.PipeTable.flow[1] = flow;
        LinearTerm t = linearise_pipe(m, 1);
        Tangent ref = tangent64(m, 1, flow);
        EXPECT_NEAR(t.coefficient, ref.coefficient, 1e-5 * ref.coefficient);
        EXPECT_NEAR(t.constant, ref.constant, 1e-5 * std::fabs(ref.constant));
        EXPECT_EQ(m.PipeTable.type_code[1], 0);
    }
}

// The slope of the friction and minor losses is zero at zero flow, which would remove the pipe's
// coefficient from its equation; a coefficient of 1 keeps the entry nonzero. A closed pipe gets
// the same term whatever flow is stored, and that flow is left untouched.
TEST(Linearisation, ZeroFlowAndClosedPipesEnterAsOne) {
    OnePipe pipe(fixture::Law::HazenWilliams);
    Model& m = *pipe;
    m.PipeTable.flow[1] = 0.0f;
    LinearTerm t = linearise_pipe(m, 1);
    EXPECT_EQ(t.coefficient, 1.0f);
    EXPECT_EQ(t.constant, 0.0f);
    m.PipeTable.flow[1] = 3.0f;
    m.PipeTable.closed[1] = 1;
    t = linearise_pipe(m, 1);
    EXPECT_EQ(t.coefficient, 1.0f);
    EXPECT_EQ(t.constant, 0.0f);
    EXPECT_EQ(m.PipeTable.flow[1], 3.0f);
}

TEST(Linearisation, PumpLineWithoutForwardFlowStartsFromTheEstimate) {
    // Zero counts as no forward flow too, since a constant-power head divides by the flow.
    for (float flow : {-1.5f, 0.0f}) {
        for (bool curve : {true, false}) {
            OnePipe pipe(fixture::Law::HazenWilliams);
            Model& m = *pipe;
            // Changed after the resistance was computed, so that still belongs to 1 ft. The
            // reference reads the stored resistance and stays consistent.
            m.PipeTable.diameter[1] = 0.8f;
            m.PipeTable.pump_index[1] = 1;
            if (curve)
                fixture::set_pump(m, 1, {0, 40, 0, 35, 1.0f, 25, 2.0f});
            else
                fixture::set_pump(m, 1, {30.0f});
            m.PipeTable.flow[1] = flow;
            LinearTerm t = linearise_pipe(m, 1);
            // About 2.01, just past the curve pump's third point at 2.0, so that case runs on the
            // straight extension of the curve.
            const float start = 3.14f * 0.8f * 0.8f;
            EXPECT_EQ(m.PipeTable.flow[1], start);
            Tangent ref = tangent64(m, 1, start);
            EXPECT_NEAR(t.coefficient, ref.coefficient, 1e-4 * std::fabs(ref.coefficient));
            EXPECT_NEAR(t.constant, ref.constant, 1e-4 * std::fabs(ref.constant) + 1e-4);
            // A curve pump passes flow one way only: it becomes a check valve.
            EXPECT_EQ(m.PipeTable.type_code[1], curve ? 1 : 0);
        }
    }
}

// Solves |x| = k * q^1.85 for q and gives the result the sign of x. If the minor loss of 50 * q^2
// were included, a head of 12 could not drive more than about 0.49.
TEST(EquivalentFlow, InvertsTheFrictionTermOnly) {
    OnePipe pipe(fixture::Law::HazenWilliams);
    Model& m = *pipe;
    m.PipeTable.minor_coef[1] = 50.0f;  // not part of it
    const double k = m.PipeTable.resistance[1];
    EXPECT_EQ(equivalent_flow(m, 1, 0.0f), 0.0f);
    for (float x : {12.0f, -12.0f}) {
        double q = std::pow(std::fabs(x) / k, 1.0 / 1.85);
        EXPECT_NEAR(equivalent_flow(m, 1, x), x > 0 ? q : -q, 1e-5 * q);
    }
}

}  // namespace
