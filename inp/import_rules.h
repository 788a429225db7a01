// EPS: the rules of [RULES] and the controls that set a pump's speed or a
// PRV's setting become the card set's rule records (network/rule_table.h).
#pragma once

#include "inp/card_set.h"
#include "inp/import_draft.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The rules into set.rules, with the draft as numbered and its tanks in
// the order of set.tanks; what the rule records cannot hold is
// approximated (the rule left out), words that make no rule are refused.
void fill_rules(const InpNetwork& net, const DraftSet& draft, CardSet& set, ImportLog& log);

}  // namespace hydran::inp
