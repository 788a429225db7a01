// The report of one solution, and the results data file for the display
// program.
#pragma once

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

void report_pipe_results(Model& m, FileUnits& io);
// What the report of the pipes and the junctions leaves in the tables,
// without the report: the head drop of every pipe (a closed line's flow
// then zeroed), and the grades spread from the fixed grade nodes over
// those head drops.
void settle_head_drops(Model& m);
void compute_grades(Model& m);

// The figures of pipe i that its row in the pipe results shows, from the
// flow the trials left in the pipe table (before the report, which sets
// a closed line's flow to zero): flow in the report's unit, head loss,
// pump head, minor loss, velocity and head loss per 1000.
struct PipeFigures {
    float flow = 0, head_loss = 0, pump_head = 0, minor_loss = 0, velocity = 0, head_loss_per_1000 = 0;
    bool pump_out_of_range = false;  // a curve pump beyond its data points
};
PipeFigures pipe_figures_of(const Model& m, int i);
// Its losses and pump head alone (the other figures left zero).
PipeFigures pipe_losses_of(const Model& m, int i);
// Its flow alone, as the row shows it.
float shown_flow_of(const Model& m, int i);
// The pressure of junction j as its row shows it (psig or kg/cm2; a row of
// a junction at elevation zero shows none), and its demand in the report's
// flow unit (a withdrawal positive).
float pressure_of(const Model& m, int j);
float shown_demand_of(const Model& m, int j);
// Junction j was left out of the solution, cut off by closed lines (its
// row shows no grade and no demand supplied).
bool left_out(const Model& m, int j);
void report_junction_results(Model& m, FileUnits& io);
void report_system_summaries(Model& m, FileUnits& io);
// PRV k cannot hold its setting: the grade it would deliver is above the
// grade upstream of it (after the report of the pipes and junctions).
bool prv_cannot_maintain(const Model& m, int k);
// Every switch evaluated on the grades just reported; true when one acted.
bool act_pressure_switches(Model& m, FileUnits& io);
// True when a switch acted and this was the first solution of the period.
bool apply_pressure_switches(Model& m, FileUnits& io);

// Results data file records (written only when m.lineplot). The display
// program reads them back by the same layouts: the header of a data set
// (unit index, specific gravity, EPS flag), and every value record (a
// time, a pipe's velocity and head loss rate, a grade, a pump head).
inline constexpr const char* RESULTS_HEADER_LAYOUT = "(I5,F10.3,3I5)";
inline constexpr const char* RESULTS_VALUE_LAYOUT = "(2F10.3,12I5)";
void write_results_header(Model& m, FileUnits& io);
void write_results_time(Model& m, FileUnits& io);

}  // namespace hydran
