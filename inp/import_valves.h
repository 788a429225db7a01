// Valves: an INP valve becomes a short pipe as wide as the widest pipe at
// its ends, its loss scaled to match; a regulating PRV holds a fixed grade
// at its downstream side; an FCV, a PBV and a GPV get a valve record.
#pragma once

#include "inp/import_draft.h"
#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The pipe of valve link `l`. A PRV that regulates holds the grade of
// `downstream` plus its setting.
void build_valve(const InpNetwork& net, const LinkIndex& index, const Link& l, const Node& downstream, Pipe& p,
                 ImportLog& log);

}  // namespace hydran::inp
