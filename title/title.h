#pragma once

#include "records/record.h"

namespace hydran {

// The title banner, one pause for RETURN, and the program limits screen.
void titl10(Units& io);

}  // namespace hydran
