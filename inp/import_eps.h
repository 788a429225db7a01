// EPS: demand patterns, reservoir head patterns, pump speed patterns and
// time controls become change sets at the times where something changes
// (the level and pressure controls become switches, import_switches.h).
#pragma once

#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The change sets into draft.changes, and the junctions of fixed demand
// into draft.fixed_demands when the demands go by the demand factor.
void build_change_sets(const InpNetwork& net, DraftSet& draft, ImportLog& log);

}  // namespace hydran::inp
