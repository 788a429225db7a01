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

// The setting `setting` (the INP's own units) of valve link `l` in the
// terms of a valve record of `kind`: an FCV's flow in the card set's flow
// unit, a PBV's head, a PSV's grade at its upstream node.
double valve_record_setting(const InpNetwork& net, const Link& l, int kind, double setting);

// A PSV's line is no source: it passes the water that comes to its first
// end from elsewhere, and gives no grade to the part it feeds. Where
// nothing else feeds either side (a reservoir or tank, a PRV), the valve
// cannot be the fixed grade it is written as, and it is written as an open
// pipe, an approximation.
void settle_psv_lines(DraftSet& draft, ImportLog& log);

}  // namespace hydran::inp
