// Fuzz target: the whole program on an arbitrary input data file, with the
// LINEPLOT files requested, in a scratch folder of its own. Any crash,
// sanitizer finding or hang, an exit status other than 0 or 1, and any
// number written that is not finite, is a fault of the program.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hydran::fuzz::run_whole_program(hydran::fuzz::as_text(data, size));
    return 0;
}
