// The whole of a file as it stands on disk (empty when it cannot be read),
// for tests that compare reports, maps and pages with what they expect.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hydran::testing {

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace hydran::testing
