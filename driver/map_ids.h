// The INP ids of a run's elements for --results: from the map file of an
// INP network imported for the run, or from the map file beside a data
// file (INPUT with the extension .map.csv), as hydran-convert wrote it.
#pragma once

#include <string>
#include <vector>

#include "driver/results_csv.h"
#include "inp/map_file.h"

namespace hydran {

ElementIdOf ids_of_map_rows(const std::vector<inp::MapRow>& rows);
// None when there is no such file or it cannot be read as a map file.
ElementIdOf ids_of_map_file_beside(const std::string& input);

}  // namespace hydran
