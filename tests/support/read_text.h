// The whole of a file as it stands on disk (empty when it cannot be read),
// for tests that compare reports, maps and pages with what they expect.
#pragma once

#include <cstdio>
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

// The whole of a stream the test wrote through (a temporary console),
// from its beginning.
inline std::string read_text(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stream)) > 0;) text.append(buf, n);
    return text;
}

}  // namespace hydran::testing
