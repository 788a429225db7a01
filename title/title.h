#pragma once

#include "records/units.h"

namespace hydran {

// The title banner, one pause for RETURN, and the program limits screen.
void show_title_screen(Units& io);

}  // namespace hydran
