// The report of one solution, and the results data file for the display
// program.
#pragma once

#include "network/model.h"
#include "records/units.h"

namespace hydran {

void report_pipe_results(Model& m, Units& io);
void report_junction_results(Model& m, Units& io);
void report_system_summaries(Model& m, Units& io);
// Every switch evaluated on the grades just reported; true when one acted.
bool act_pressure_switches(Model& m, Units& io);
// True when a switch acted and this was the first solution of the period.
bool apply_pressure_switches(Model& m, Units& io);

// Results data file records (written only when m.lineplot). The display
// program reads them back by the same layouts: the header of a data set
// (unit index, specific gravity, EPS flag), and every value record (a
// time, a pipe's velocity and head loss rate, a grade, a pump head).
inline constexpr const char* RESULTS_HEADER_LAYOUT = "(I5,F10.3,3I5)";
inline constexpr const char* RESULTS_VALUE_LAYOUT = "(2F10.3,12I5)";
void write_results_header(Model& m, Units& io);
void write_results_time(Model& m, Units& io);

}  // namespace hydran
