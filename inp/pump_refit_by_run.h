// Pump curves of many points fitted again where each pump works: the
// converted network is run in memory through the program's own run, and
// each such pump's law is fitted for the flows it carries there.
#pragma once

#include "inp/import.h"

namespace hydran::inp {

// Refits every entry of result.fitted_pumps whose pump runs in the run of
// result.set (at most three runs, until the flows settle) and says so in
// its note; pumps that never run keep their first fit, and so do all of
// them, with a note, when the run does not reach its end. Nothing is run
// when there is no such pump.
void refit_pumps_where_they_work(ImportResult& result);

}  // namespace hydran::inp
