// The card set of a numbered draft: the options and title, the junctions,
// the pipes with their PRVs, the report's selection (import_report.h) and
// the EPS records: tanks, fixed demands, switches and change sets.
#pragma once

#include <string>

#include "inp/card_set.h"
#include "inp/import.h"
#include "inp/import_draft.h"
#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// Fills `set` (empty) from the draft as numbered; its title names
// `source_name`.
void fill_card_set(const InpNetwork& net, const LinkIndex& index, const DraftSet& draft, const ImportOptions& options,
                   const std::string& source_name, CardSet& set, ImportLog& log);

}  // namespace hydran::inp
