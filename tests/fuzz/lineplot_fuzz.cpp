// Fuzz target: hydran-view's readers of the LINEPLOT files. The input is
// a GEOMETRY file, a NUL byte, and a results data file (without the NUL,
// all of it is the GEOMETRY file and the results file is empty). Besides a
// crash, a sanitizer finding or a hang, a file refused without a message
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "view/lineplot_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hydran::view;
    const std::string_view text = hydran::fuzz::as_text(data, size);
    const size_t nul = text.find('\0');
    const std::string_view geometry_text = text.substr(0, nul);
    const std::string_view results_text =
        nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);

    std::vector<DataSetGeometry> geometry;
    std::string error;
    if (!read_geometry(geometry_text, "GEOMETRY", geometry, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    LineplotRun run;
    if (!read_results(results_text, "fuzz.res", geometry, run, &error) && error.empty())
        std::abort();
    return 0;
}
