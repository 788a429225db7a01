// The map of an import: every INP element with its number in the data set
// and its place, for the map file (map_file.h).
#pragma once

#include <vector>

#include "inp/import_draft.h"
#include "inp/inp_network.h"
#include "inp/map_file.h"

namespace hydran::inp {

// The number of each pipe of the draft, 0 for one left out: all the map
// needs of the pipes, so that their records may go before it is made.
std::vector<int> kept_pipe_numbers(const DraftSet& draft);

// The rows of the nodes, then the links, in INP order; a junction left
// out has none, a reservoir or tank without a junction of its own the
// number of the first kept pipe that ends at it. The draft's pipes are
// not read: `pipe_numbers` (kept_pipe_numbers) stands for them.
std::vector<MapRow> map_rows(const InpNetwork& net, const DraftSet& draft, const std::vector<int>& pipe_numbers);

}  // namespace hydran::inp
