// `hydran --results DIR`: the junction, pipe and tank results of every
// solution of the run as CSV files for scripts (junctions.csv, pipes.csv,
// tanks.csv), with the INP ids where a map file gives them, the times and
// units in the header, and every value rounded as the report prints it.
#pragma once

#include <functional>
#include <string>

#include "network/model.h"

namespace hydran {

// The INP id of a HYDRAN element ("junction", "pipe", "pump", "valve",
// "tank" and its number), empty when none is known.
using ElementIdOf = std::function<std::string(const std::string& kind, int number)>;

// The files of DIR that --results writes.
inline constexpr const char* RESULTS_CSV_FILES[] = {"junctions.csv", "pipes.csv", "tanks.csv"};

class ResultsCsv {
public:
    ResultsCsv(std::string folder, ElementIdOf id_of);
    // After the report of each solution; `data_set` counts from 1.
    void take_solution(const Model& m, int data_set);
    // Writes the three files, all or none (the folder made if missing);
    // false with the file and the system's reason in `failed`.
    bool write(std::string& failed) const;

private:
    std::string folder_;
    ElementIdOf id_of_;
    std::string junctions_, pipes_, tanks_;
};

// Whether DIR can take the files: it is a folder, or one can be made
// (its parent is a folder). Empty when it can, else the reason.
std::string results_folder_problem(const std::string& folder);

}  // namespace hydran
