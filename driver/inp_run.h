// `hydran NET.inp [REPORT]`: an INP network run directly. It is imported in
// memory as hydran-convert imports it (the same notes and refusals, the
// options --eps, --time H and --approximate), its card images go to the
// run as its input, and the map file goes beside the report.
#pragma once

#include "records/file_units.h"

namespace hydran {

// Runs the command line when it names an INP file as its input and returns
// the exit status; returns -1 when it names none, for the caller to run it
// as it stands.
int run_inp_command_line(FileUnits& io, int argc, const char* const* argv);

}  // namespace hydran
