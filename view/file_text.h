// A whole input file read as text, or the system's reason why not.
#pragma once

#include <string>

namespace hydran::view {

// False with the reason in `why` ("No such file or directory", "Is a
// directory") when `path` cannot be read as a file.
bool read_file_text(const std::string& path, std::string& text, std::string& why);

}  // namespace hydran::view
