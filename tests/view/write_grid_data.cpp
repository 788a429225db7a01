// Writes the generated grid data file of the tests and benchmarks, for the
// page test: write_grid_data FILE ROWS COLS [eps].
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/grid_data_set.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::ofstream out(argv[1]);
    out << hydran::testing::grid_data_set(std::atoi(argv[2]), std::atoi(argv[3]),
                                          argc > 4 && std::string(argv[4]) == "eps");
    return out ? 0 : 1;
}
