// The rows of a sweep as CSV: a header line, then one line per row. Numbers
// are written in their shortest form that reads back to the same double
// (as Python prints a float), NaN as an empty field.
#pragma once

#include <string>
#include <vector>

#include "sweep/sweep.h"

namespace hydran::sweep {

enum class SweepKind { FireFlow, Criticality, Scenarios };

std::string csv_text(const std::vector<Row>& rows, SweepKind kind);

}  // namespace hydran::sweep
