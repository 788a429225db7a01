#pragma once

#include "records/file_units.h"

namespace hydran {

// The title banner, one pause for RETURN, and the program limits screen.
void show_title_screen(FileUnits& io);

}  // namespace hydran
