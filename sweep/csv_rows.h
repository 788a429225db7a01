// The rows of a sweep as CSV: a header line, then one line per row. Numbers
// are written in their shortest form that reads back to the same value:
// the solver's results are single precision, and a number that is one is
// written as that float (114.51022, not 114.51021575927734); NaN is an
// empty field.
#pragma once

#include <string>
#include <vector>

#include "sweep/sweep.h"

namespace hydran::sweep {

enum class SweepKind { FireFlow, Criticality, Scenarios };

// `over_window`: the rows of a sweep over a time window, with the column
// lowest_time (hours, as the window is given on the command line).
std::string csv_text(const std::vector<Row>& rows, SweepKind kind, bool over_window = false);

}  // namespace hydran::sweep
