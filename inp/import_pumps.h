// Pumps: an INP pump becomes a short pipe with pump data, a curve of three
// points or more (scaled by the pump's speed) or a constant power.
#pragma once

#include "inp/card_set.h"
#include "inp/import_draft.h"
#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// A speed pattern gives its pump's speed from the start, at `hours`.
void set_pattern_speeds_at(InpNetwork& net, double hours);

// The pipe of pump link `l`: as wide as the widest pipe at its ends, its
// pump data at the pump's speed, closed when the pump starts stopped.
void build_pump(const InpNetwork& net, const LinkIndex& index, const Link& l, Pipe& p, ImportLog& log);

// The pump data of link l at `speed` (> 0) into `card`; `quiet` adds no
// note (the data of a later speed).
void set_pump_data(const InpNetwork& net, const Link& l, double speed, CardPipe& card, ImportLog& log, bool quiet);

}  // namespace hydran::inp
