// The links: each INP pipe, pump and valve becomes a HYDRAN pipe whose ends
// are junctions or a fixed grade end; a pump or PRV beside a plain pipe is
// merged into it (import_folds.h).
#pragma once

#include "inp/import_draft.h"
#include "inp/import_folds.h"
#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// Every link but the folded pipes, in INP order, its junctions made as
// they are met with their demands at `hours`.
void build_links(const InpNetwork& net, const LinkIndex& index, const Folds& folds, double hours, DraftSet& draft,
                 ImportLog& log);

}  // namespace hydran::inp
