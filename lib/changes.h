// Changes to a network's elements made in memory, each applied to the
// model as the input records of the changed data set would have left it,
// so that a run after the changes equals a run of the changed card set.
// Values are in the data set's units (hydran/hydran.h). Each throws
// hydran::Error for a value the records could not hold.
#pragma once

#include "hydran/hydran.h"
#include "network/model.h"
#include "records/file_units.h"

namespace hydran::lib {

// Junction j (model index).
void change_junction_demand(Model& m, int j, double demand);
void change_junction_elevation(Model& m, int j, double elevation);

// Pipe p (model index). Returns true when the set of closed lines changed
// (the topology of the data set must then be found again).
bool change_pipe_status(Model& m, int p, PipeStatus status);
void change_pipe_diameter(Model& m, int p, double diameter);
void change_pipe_length(Model& m, int p, double length);
void change_pipe_roughness(Model& m, int p, double roughness);
void change_pipe_minor_loss(Model& m, int p, double k);
void change_fixed_grade(Model& m, int p, double grade);
// The setting of the valve record of pipe p: an FCV's flow (flow units), a
// PSV's grade, a PBV's head loss; Error for a pipe without such a valve.
double valve_setting_of(const Model& m, int p);
void change_valve_setting(Model& m, int p, double value);
// The pump of pipe p; `io` takes the messages of data that do not suit.
void change_pump(Model& m, FileUnits& io, int p, const PumpData& data);
PumpData pump_data(const Model& m, int p);

// PRV k and tank k (model indices). A tank's level returns true when its
// line opened or closed (the tank filled or emptied).
void change_prv_setting(Model& m, int k, double grade);
bool change_tank_level(Model& m, int k, double level);

}  // namespace hydran::lib
