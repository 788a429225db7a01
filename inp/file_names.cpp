/*
 * Splits paths by their last dot and last slash, as text only, without looking at the disk.
 */
#include "inp/file_names.h"

#include "inp/inp_file.h"

namespace hydran::inp {

std::string extension_of(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot in a folder name does not count: "runs.d/net" has no extension, while "runs.d/net.inp"
    // gives INP.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return upper(path.substr(dot + 1));
}

std::string without_extension(const std::string& path) {
    return extension_of(path).empty() ? path : path.substr(0, path.rfind('.'));
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace hydran::inp
