// The reader of [RULES].
#pragma once

#include "inp/import_log.h"
#include "inp/inp_file.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The rules of the file into net.rules, as written; a rule whose clauses do
// not make a rule (no IF, no THEN, a clause out of place) is refused with
// its line.
void read_rules(const InpFile& inp, InpNetwork& net, ImportLog& log);

}  // namespace hydran::inp
