// Pieces of the simulation stepping and of the tank model that the period
// loop, the change records and the tests share. Not used outside eps/.
#pragma once

#include "network/input_checks.h"
#include "network/model.h"
#include "network/tanks.h"
#include "records/file_units.h"

namespace hydran {

// Two times closer than this (hours) are the same time.
constexpr double TIME_TOLERANCE = 0.00002;
// A change time is given to the four decimals of its field (F10.4), so it
// meets the clock within half its last decimal: 2.4167 is the end of the
// 29th period of 5 minutes (2.416667 h). For data in hundredths of an hour
// or coarser this decides as TIME_TOLERANCE does.
constexpr double CHANGE_TIME_TOLERANCE = 0.00005;

// The clock of the analysis phase. Times are summed in double precision
// from the decimal values of the data (0.01 h is taken as one hundredth,
// not as the nearest single precision number), so that a day of periods
// of 0.01 h ends exactly on 24 h and meets a change time of 24.0 within
// the tolerance; summed in single precision the same day would end some
// 0.0005 h late. The model keeps single precision copies for the report,
// the results data file and the tank step.
struct StepClock {
    double time = 0;        // eps_time
    double period_end = 0;  // period_end_time
    double step = 0;        // time_step
    int change_sets = 0;    // change sets read in this data set
    // Steps of the current period that switch timing ended at a switching
    // moment.
    int switch_moments = 0;
};

// The decimal value that a single precision number of the data file was
// read from (its shortest representation), as a double.
double decimal_hours(float value);

bool same_time(double a, double b);
// True when `later` lies beyond `limit` by more than the tolerance.
bool passed(double later, double limit);
// The clock at a change time, and past one, within the change tolerance.
bool at_change_time(double time, double change);
bool passed_change_time(double time, double change);

// Copies the clock into the model's time fields.
void publish_clock(Model& m, const StepClock& c);

// Tanks (their pipes: network/tanks.h).
// Net inflow of tank k in user flow units, from the flows of the report.
float tank_net_inflow(const Model& m, int k, int p);
// Level change of tank k over `hours` with net inflow q (user flow units).
float tank_level_change(const Model& m, int k, float q, float hours);
// The hours until tank k, at net inflow q, brings its level to `target`
// (as the level change over `hours` runs on, for a cylinder; by the volume
// between the two levels, for a tank given by its volume curve).
float tank_hours_to(const Model& m, int k, float q, float target, float hours);
// The time step limited so that it ends just after the first tank
// reaches its limit, or with switch timing just after the first switch's
// grade reaches its switching value; `at_switch` tells whether a switch
// ended it.
float limited_tank_step(const Model& m, bool* at_switch = nullptr);

// Rules and controls (eps/rules.cpp). The actions due at the current time,
// before its solutions: those the rules decided for this moment, then the
// controls whose condition holds.
void take_rule_actions(Model& m, FileUnits& io);
// The step after a solution ended at the first rule moment within it at
// which the rules change a line (their actions kept for the next
// solution), or where a control's tank level or time is met.
float limited_rule_step(Model& m, float step);

}  // namespace hydran
