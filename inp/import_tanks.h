// Tanks. In an EPS a tank joined by one plain pipe has that pipe as its
// tank pipe; any other tank gets a junction of its own at its bottom and a
// short connecting pipe, which carries the tank record. Outside an EPS a
// tank is a fixed grade at its initial level.
#pragma once

#include "inp/import_draft.h"
#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The tanks' junctions and pipes, before the links are built: each EPS
// tank with its own junction and tank pipe (`eps`), else only the tanks
// that start at a limit.
void build_tanks(const InpNetwork& net, const LinkIndex& index, bool eps, DraftSet& draft, ImportLog& log);

// After the links: a tank of one plain pipe has that pipe as its tank pipe,
// and its own junction and connecting pipe go again.
void take_tank_pipes(const InpNetwork& net, const LinkIndex& index, DraftSet& draft);

}  // namespace hydran::inp
