// Junctions cut off from every fixed grade node by lines that the trials
// themselves may reopen.
#pragma once

#include <span>

#include "network/model.h"

namespace hydran {

// Before a trial on a new pattern of closed lines. Some closed lines are
// closed only by a rule that the trials apply again after every solve: the
// line of a full or empty tank (it can still carry water out of the full
// tank, or into the empty one) and a check valve (it opens as soon as the
// head across it turns forward). Where junctions are cut off from every
// fixed grade node and such lines lead into the cut-off part from a fed
// side, they are opened for the trial, so that the trial decides on them
// from its flows; when even then some junction stays cut off, nothing is
// opened and the separation stands as before. Lines in `keep_closed` are
// not opened. Returns true when lines were opened.
bool open_lines_into_cut_off_junctions(Model& m, std::span<const int> keep_closed = {});

}  // namespace hydran
