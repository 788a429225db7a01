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
    Units io;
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

TEST(Stepping, PeriodsUpToTheDurationAndTheLimitOfOneHundred) {
    struct Case {
        float duration, period, code;
        int end, last_simulation;
        float last_time;
    } cases[] = {
        {0.99f, 0.01f, -1.0f, -1, 100, 1.0f},       // 100 periods of 0.01 h: 0.00 .. 0.99
        {1.0f, 0.01f, -1.0f, ERROR_END, 101, 1.0f},  // the 101st period would begin
        {24.0f, 1.0f, -2.0f, -2, 25, 25.0f},         // periods 0 .. 24, then the end of the run
        {24.0f, 0.2f, -1.0f, ERROR_END, 101, 20.0f}, // 121 periods needed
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

// A day of periods of 0.01 h is more than the simulation limit allows, so
// the clock is followed here step by step as the period loop advances it:
// each period ends where it should, the change time of 24 h is met at the
// 2400th step and the duration of 24 h is passed only at the 2401st. Summed
// in single precision the day would end about 0.0005 h late and miss both.
TEST(Stepping, DayOfHundredthsMeetsChangeTimeAndDurationExactly) {
    for (float period : {0.01f, 0.03f, 0.06f, 0.1f, 0.15f, 0.3f}) {
        const double step = decimal_hours(period);
        const double day = decimal_hours(24.0f);
        const long periods = std::lround(24.0 / step);
        double time = 0;
        for (long k = 1; k <= periods; ++k) {
            const double period_end = time + step;
            time += step;
            ASSERT_TRUE(same_time(period_end, time));
            ASSERT_FALSE(passed(time, day)) << period << " step " << k;
            if (k < periods) {
                ASSERT_FALSE(same_time(time, day)) << period << " step " << k;
            }
        }
        EXPECT_TRUE(same_time(time, day)) << period;
        time += step;
        EXPECT_TRUE(passed(time, day)) << period;
    }
    EXPECT_EQ(decimal_hours(0.01f), 0.01);
    EXPECT_EQ(decimal_hours(123.4567f), 123.4567);
}

}  // namespace
}  // namespace hydran
