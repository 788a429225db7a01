// Placeholder until the reports are built.
#include "report/report.h"

namespace hydran {
void report_pipe_results(Model&, Units&) {}
void report_junction_results(Model&, Units&) {}
void report_system_summaries(Model&, Units&) {}
bool apply_pressure_switches(Model&, Units&) { return false; }
void write_results_header(Model&, Units&) {}
void write_results_time(Model&, Units&) {}
}  // namespace hydran
