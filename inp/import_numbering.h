// The numbers of the data set, given last, when it is known which elements
// remain, and the counts the summary line gives.
#pragma once

#include "inp/import.h"
#include "inp/import_draft.h"

namespace hydran::inp {

// An INP id that is a number 1..1999, used once among the kept nodes (or
// links), is kept; every other element gets the next free number, the
// INP's own junctions before those the converter adds.
void number_elements(DraftSet& draft);

// The counts of the kept elements. A network has no capacity of its own:
// what a card set can hold is checked when one is written.
ImportCounts count_elements(const DraftSet& draft);

}  // namespace hydran::inp
