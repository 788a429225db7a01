// Flow control valves (FCVs) in the trials. An FCV that holds its flow
// (active) is a line of known flow: its variable becomes the grade
// difference across it, as a closed line's, and its flow enters the rows of
// its junctions as a demand and a supply. It opens fully when that grade
// difference turns negative (the valve would have to add head), and holds
// its flow again once the fully open valve passes its setting or more; a
// valve that reverses its flow stays open. Only while no junction would
// then be cut off from every fixed grade node: a line of fixed flow feeds
// no grade to the part behind it.
#pragma once

#include "network/model.h"

namespace hydran {

// Before the first trial of a solution: an FCV closed by the data holds
// nothing; an active one enters the trials as a line of known flow.
void begin_solution_flow_controls(Model& m);

// The trial's rule for an active FCV on line p with the solved grade
// difference x across it. Its flow stays the setting (returned); it opens
// when x < 0.
float decide_active_fcv(Model& m, int p, float x);

// The rule for an open FCV on line p whose new flow is y: true when it
// starts holding its flow.
bool decide_open_fcv(Model& m, int p, float y);

// After a trial in which FCVs started to hold their flow: where junctions
// are left without a fed path, the valves at the border of that part open
// again, one at a time, until every junction is fed.
void settle_flow_controls(Model& m);

// After the trials: the lines of active FCVs are open lines again for the
// report, carrying their setting, the grade difference across them kept in
// ValveTable.head_difference.
void end_solution_flow_controls(Model& m);

}  // namespace hydran
