// Stepping of time through periods: the limits, the ends of a data set's
// simulations and the tolerance of 0.00002 h on data in hundredths of an
// hour. A data set stopped by a data error steps through its periods
// without any solution, which isolates the stepping from the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "eps/eps.h"
#include "eps/eps_internal.h"
#include "solver/solver.h"

namespace hydran {
namespace {

struct SteppingRun {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    FileUnits io;
    std::unique_ptr<SolverWork, void (*)(SolverWork*)> work = make_solver_work();

    SteppingRun(float duration, float period, float change_time) {
        m->eps_flag = 1;
        m->stop_flag = 1;
        m->eps_duration = duration;
        m->eps_period = period;
        m->eps_period_input = period;
        m->next_change_time = change_time;
        m->next_change_code = change_time;
    }
    // The way the analysis phase ends: -1 next data set (normal return).
    int run() {
        try {
            run_simulations(*m, io, *work);
        } catch (const RunEnd& e) {
            return e.kind == RunEnd::Completion ? -2 : 99;
        }
        return -1;
    }
};

constexpr int ERROR_END = 99;

// As many periods as the duration holds; only a run whose time does not
// move on ends after a hundred.
TEST(Stepping, PeriodsUpToTheDurationHoweverMany) {
    struct Case {
        float duration, period, code;
        int end, last_simulation;
        float last_time;
    } cases[] = {
        {0.99f, 0.01f, -1.0f, -1, 100, 1.0f},       // 100 periods of 0.01 h: 0.00 .. 0.99
        {1.0f, 0.01f, -1.0f, -1, 101, 1.01f},        // 101 periods: 0.00 .. 1.00
        {24.0f, 1.0f, -2.0f, -2, 25, 25.0f},         // periods 0 .. 24, then the end of the run
        {24.0f, 0.2f, -1.0f, -1, 121, 24.2f},        // 121 periods: 0.0 .. 24.0
        {24.0f, 0.0833f, -1.0f, -1, 289, 24.0737f},  // a day in 5-minute steps: 0 .. 288
        {24.0f, -1.0f, 50.0f, ERROR_END, 101, -100.0f},  // time runs backwards: the 101st ends it
        {24.0f, 1.0f, 50.0f, ERROR_END, 25, 25.0f},  // duration passed with changes still due
        {0.7f, 0.1f, -1.0f, -1, 8, 0.8f},            // 0.1 h steps meet 0.7 exactly
    };
    for (const Case& c : cases) {
        SteppingRun r(c.duration, c.period, c.code);
        EXPECT_EQ(r.run(), c.end) << c.duration << " " << c.period;
        EXPECT_EQ(r.m->simulation_number, c.last_simulation) << c.duration << " " << c.period;
        EXPECT_NEAR(r.m->eps_time, c.last_time, 1e-5f) << c.duration << " " << c.period;
    }
}

TEST(Stepping, ChangeTimeEndsThePeriodEarlyAndASkippedChangeTimeIsAnError) {
    // Code -1 at 0.5 h: the period from 0.48 h is cut to 0.02 h and the data
    // set ends on the change time, in the 17th period.
    SteppingRun meet(24.0f, 0.03f, 0.5f);
    meet.m->next_change_code = -1.0f;
    EXPECT_EQ(meet.run(), -1);
    EXPECT_EQ(meet.m->simulation_number, 17);
    EXPECT_NEAR(meet.m->eps_time, 0.5f, 1e-6f);

    // Passed over periods are not cut: the change time is stepped over and
    // the first analysed period finds it behind.
    SteppingRun skipped(24.0f, 0.03f, 0.5f);
    skipped.m->next_change_code = -1.0f;
    skipped.m->skip_count = 20;
    EXPECT_EQ(skipped.run(), ERROR_END);
    EXPECT_EQ(skipped.m->simulation_number, 21);
}

// Periods whose length has no exact binary value, stepped by the real
// period loop up to the limit of 100: summed in single precision the clock
// drifts by more than the tolerance of 0.00002 h within these 100 periods
// (1.01 h: 3E-5 h late by period 48; 0.99 h: 3E-5 h early; 9.99 h: 7E-4 h
// early), and double sums of the single precision values 9.99f are still
// 2.3E-5 h early after 99 periods. The times of the data are decimal
// hours, so each case below must meet its duration or change time exactly.
TEST(Stepping, DecimalPeriodsMeetChangeTimeAndDurationExactly) {
    struct Case {
        float duration, period, change_time, code;
        int end, last_simulation;
        double last_time;
    } cases[] = {
        // 99 periods reach the duration 99.99 h exactly: the 100th period
        // is still solved, and only the time after it has passed.
        {99.99f, 1.01f, -1.0f, -1.0f, -1, 100, 101.0},
        // The change time at the end of the 99th period ends the data set
        // there, without an extra sub-step to close a gap.
        {2000.0f, 0.99f, 98.01f, -1.0f, -1, 99, 98.01},
        {2000.0f, 9.99f, 989.01f, -1.0f, -1, 99, 989.01},
        {2000.0f, 9.99f, 989.01f, -2.0f, -2, 99, 989.01},
        // Periods of 5 minutes and change times to the four decimals of
        // their field: 2.4167 h is the end of the 29th period (2.416667 h),
        // 0.00003 h after it, and 2.3333 h the end of the 28th, 0.00003 h
        // before it; neither takes a sliver of a step of its own.
        {2000.0f, 0.08333334f, 2.4167f, -1.0f, -1, 29, 29.0 / 12.0},
        {2000.0f, 0.08333334f, 2.3333f, -2.0f, -2, 28, 28.0 / 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "period " << c.period << " change time " << c.change_time);
        SteppingRun r(c.duration, c.period, c.change_time);
        r.m->next_change_code = c.code;
        EXPECT_EQ(r.run(), c.end);
        EXPECT_EQ(r.m->simulation_number, c.last_simulation);
        EXPECT_NEAR(r.m->eps_time, c.last_time, 1e-4);
    }
    EXPECT_EQ(decimal_hours(0.01f), 0.01);
    EXPECT_EQ(decimal_hours(123.4567f), 123.4567);
}

}  // namespace
}  // namespace hydran
