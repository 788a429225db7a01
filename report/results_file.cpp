// Records of the results data file that do not belong to a report pass:
// the header of a data set and the time of a solution of an EPS.
#include "report/report.h"
#include "report/report_detail.h"

namespace hydran {

void write_results_header(Model& m, FileUnits& io) {
    if (!m.lineplot) return;
    io.write(UNIT_RESULTS, RESULTS_HEADER_LAYOUT,
             {m.results_unit_index, report_detail::printable(m.specific_gravity), m.eps_flag});
}

// Only an EPS has times; a regular run's blocks start with the pipes.
void write_results_time(Model& m, FileUnits& io) {
    if (m.eps_flag <= 0) return;
    report_detail::write_results_value(m, io, m.eps_time);
}

}  // namespace hydran
