// The repairs that let HYDRAN analyse what the INP network allows: parts no
// open link feeds are left out, and parts that meet only at fixed grade
// nodes or through PRVs are tied by closed pipes.
#pragma once

#include <vector>

#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The junctions that open pipes join to a fixed grade node (a reservoir or
// tank, the second end of a PRV), by junction index.
std::vector<char> fed_junctions(const DraftSet& draft);

// Junctions that no open pipe joins to a fixed grade node (HYDRAN's
// open-path check would stop the run) are left out with their pipes.
void drop_unfed_junctions(DraftSet& draft, ImportLog& log);

// Parts of the network that meet only at fixed grade nodes or through
// PRVs are tied together by closed pipes, so that the structural check,
// which counts pipes between junctions, finds one network.
void tie_components(const InpNetwork& net, DraftSet& draft);

}  // namespace hydran::inp
