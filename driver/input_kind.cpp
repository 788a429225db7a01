#include "driver/input_kind.h"

#include <fstream>

namespace hydran {

bool begins_as_inp_network(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An INP file's first section header comes within its first lines; a
    // data file's first line already decides.
    std::string line;
    for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        if (line[first] == ';') continue;
        return line[first] == '[';
    }
    return false;
}

}  // namespace hydran
