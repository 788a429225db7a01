// Fuzz target: hydran-convert on an arbitrary INP file. The file is read,
// converted at time 0 and as an extended period simulation (approximations
// allowed, so that as much as possible gets through), and every conversion
// that stands is written as card images and run through the whole program.
// Besides the findings of the program itself (see fuzz_support.h), a
// refusal without a reason is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inp/card_set.h"
#include "inp/import.h"
#include "inp/inp_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hydran::inp;
    InpFile inp;
    read_inp_text(hydran::fuzz::as_text(data, size), inp);
    for (bool eps : {false, true}) {
        ImportOptions options;
        options.eps = eps;
        options.approximate = true;
        ImportResult result;
        import_inp(inp, "fuzz.inp", options, result);
        for (const std::string& why : result.refusals)
            if (why.empty()) std::abort();
        if (!result.refusals.empty()) continue;
        std::string cards, error;
        if (!write_card_images(result.set, cards, error)) {
            if (error.empty()) std::abort();
            continue;
        }
        hydran::fuzz::run_whole_program(cards);
    }
    return 0;
}
