// `hydran-sweep`: the sweeps of the library from the command line, the
// rows written as CSV.
#pragma once

#include <cstdio>

namespace hydran::sweep {

// The whole program: arguments in, exit status out (0 every scenario
// solved; 1 the network, or the output, could not be read or written, or
// some scenario did not solve; 2 wrong arguments). Messages go to `err`.
int run_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

const char* sweep_usage_text();

}  // namespace hydran::sweep
