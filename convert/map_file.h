// The map file: which HYDRAN number each INP element got, and where the
// modeller drew it. CSV with the header "kind,number,id,x,y"; notes follow
// as comment lines starting with '#'.
#pragma once

#include <string>
#include <vector>

namespace hydran::convert {

struct MapRow {
    std::string kind;  // junction, reservoir, tank, pipe, pump, valve
    int number = 0;
    std::string id;
    std::string x, y;  // empty when the file gives no coordinates
};

bool write_map_file(const std::string& path, const std::vector<MapRow>& rows,
                    const std::vector<std::string>& notes);

}  // namespace hydran::convert
