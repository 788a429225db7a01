// What both directions of the converter need to read a card set with the
// program's own input: the records of one data set, and the last line of
// the scratch report, which says why the input stopped.
#pragma once

#include <string>

#include "network/model.h"
#include "records/units.h"

namespace hydran::inp {

// The records of one data set, from the control record to the first
// simulation record, as a run reads them (RunEnd ends the input).
void read_data_set_records(Model& m, Units& io);

// The last line of the report at `path` that is not blank, without its
// leading and trailing blanks; empty when there is none.
std::string last_report_line(const std::string& path);

}  // namespace hydran::inp
