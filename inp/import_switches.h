// EPS: level and pressure controls on one link and one node, in open/close
// pairs, become pressure switches.
#pragma once

#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The switches into draft.switches, their pipe and junction as indices;
// a junction a switch reads is made with its demand at hour 0.
void build_switches(const InpNetwork& net, DraftSet& draft, ImportLog& log);

}  // namespace hydran::inp
