// [REPORT]'s Nodes and Links as the card set's output selection.
#pragma once

#include "inp/card_set.h"
#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The selection, once the set's junctions and pipes are filled; none when
// [REPORT] names no nodes or links, or ALL of both.
void fill_output_selection(const InpNetwork& net, const DraftSet& draft, CardSet& set, ImportLog& log);

}  // namespace hydran::inp
