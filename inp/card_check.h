// A written card set read back through the program's own input routines
// and compared with what the converter meant, so that no value can say
// something else to the program than it said in the INP file (a 0 that
// repeats the previous pipe's diameter, a value rounded away).
#pragma once

#include <string>

#include "inp/card_set.h"
#include "session/data_set.h"

namespace hydran::inp {

// True when `text` (the card images of `set`) reads back as `set`; else
// false with every difference found in `error`.
// With `kept`, a set that reads back as itself is kept there as read, for
// a run to go on from (the report of its reading with it).
bool check_card_images(const std::string& text, const CardSet& set, std::string& error,
                       RecordFields fields = RecordFields::CardFormat, ReadDataSet* kept = nullptr);

}  // namespace hydran::inp
