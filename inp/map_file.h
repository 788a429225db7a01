// The map file: which HYDRAN number each INP element got, and where the
// modeller drew it. CSV with the header "kind,number,id,x,y,reversed"; notes
// follow as comment lines starting with '#'. `reversed` is 1 for an INP
// link whose HYDRAN pipe runs from its second node to its first (a pipe
// merged with a pump or PRV that points towards their shared junction):
// its HYDRAN flow is the INP flow with the sign changed.
#pragma once

#include <string>
#include <vector>

namespace hydran::inp {

struct MapRow {
    std::string kind;  // junction, reservoir, tank, pipe, pump, valve
    int number = 0;
    std::string id;
    std::string x, y;  // empty when the file gives no coordinates
    bool reversed = false;
};

bool write_map_file(const std::string& path, const std::vector<MapRow>& rows,
                    const std::vector<std::string>& notes);

}  // namespace hydran::inp
