// Fuzz target: hydran-view's reader of the map file (CSV of
// kind,number,id,x,y). Besides a crash, a sanitizer finding or a hang, a
// file refused without a message, or a place accepted that is not a finite
// point, is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "view/coords_file.h"

namespace {

void check_places(const std::map<int, hydran::view::MapPoint>& points) {
    for (const auto& [number, point] : points)
        if (point.xy && (!std::isfinite(point.xy->first) || !std::isfinite(point.xy->second)))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hydran::view;
    CoordsFile coords;
    std::string error;
    if (!parse_coords(hydran::fuzz::as_text(data, size), "fuzz.map.csv", coords, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto* points : {&coords.junctions, &coords.reservoirs, &coords.tanks, &coords.pipes,
                               &coords.pumps, &coords.valves})
        check_places(*points);
    return 0;
}
