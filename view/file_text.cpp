#include "view/file_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hydran::view {

bool read_file_text(const std::string& path, std::string& text, std::string& why) {
    // A folder opens as a stream and reads as nothing: it is said as what
    // it is rather than drawn as an empty file.
    struct stat st;
    int error = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    std::ifstream in;
    if (error == 0) {
        in.open(path, std::ios::binary);
        if (!in) error = errno != 0 ? errno : EIO;
    }
    if (error == 0) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) error = EIO;
    }
    if (error != 0) why = std::strerror(error);
    return error == 0;
}

}  // namespace hydran::view
