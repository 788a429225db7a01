// Writes a grid of the scaling benchmark in both forms, for the test that
// compares a large network with the peer solver:
//   write_scale_grid sparse|full PIPES DATA_FILE INP_FILE
// (pipe i of the data file is link Li of the INP file, junction n is Jn).
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/grid_card_set.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    using namespace hydran::testing;
    const int pipes = std::atoi(argv[2]);
    const GridSpec g = std::string(argv[1]) == "full" ? full_grid_of(pipes, false) : sparse_grid_of(pipes, false);
    std::ofstream data(argv[3]), inp(argv[4]);
    data << grid_data_file(g);
    inp << grid_inp(g);
    return data && inp ? 0 : 1;
}
