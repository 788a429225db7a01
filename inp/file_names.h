// The parts of a file name that choose what the converter and the INP run
// do: its extension (upper case, empty when it has none), the name without
// it, and the name without its folder.
#pragma once

#include <string>

namespace hydran::inp {

std::string extension_of(const std::string& path);
std::string without_extension(const std::string& path);
std::string base_name(const std::string& path);

}  // namespace hydran::inp
