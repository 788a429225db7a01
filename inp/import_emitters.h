// Emitters: junctions that discharge to the atmosphere through an orifice,
// each written as a pipe to a fixed grade at the junction's elevation whose
// minor loss passes the emitter's flow.
#pragma once

#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The emitter pipe of every junction of the data set that has an emitter.
void build_emitters(const InpNetwork& net, DraftSet& draft, ImportLog& log);

}  // namespace hydran::inp
