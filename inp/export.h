// Card images -> INP: every data set of a HYDRAN input file, read by the
// program's own input routines, written as an INP network.
#pragma once

#include <string>
#include <vector>

#include "inp/map_file.h"

namespace hydran::inp {

struct ExportedSet {
    std::string inp;                 // the INP text
    std::vector<MapRow> map;
    std::vector<std::string> notes;
    int pipes = 0, junctions = 0, fixed_grade_nodes = 0, pumps = 0, valves = 0, tanks = 0;
};

// False with the reason when the file cannot be read as a data file (the
// program's own message for the record that failed). With `names`, the
// rows of the map file that the import of the first data set wrote, its
// elements get their INP ids and places back.
bool export_card_images(const std::string& dat_path, std::vector<ExportedSet>& sets,
                        std::string& error, const std::vector<MapRow>* names = nullptr);

}  // namespace hydran::inp
