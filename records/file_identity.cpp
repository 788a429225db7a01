/*
 * Tells whether differently spelled names lead to one file, by comparing what stat() reports or,
 * for names it cannot reach, their resolved full paths, and tests whether a file can be opened for
 * reading.
 */
#include "records/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

namespace hydran {

FileIdentity identity_of_name(const std::string& name) {
    FileIdentity id;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::error_code ec;
    id.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec).string();
    if (ec) id.path = name;
    return id;
}

bool readable_file(const std::string& path, std::string& why) {
    struct stat st;
    // Opening a folder read-only succeeds, so it is turned into an error here before open() is
    // tried.
    int error = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error == 0) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) error = errno;
        else ::close(fd);
    }
    if (error == 0) return true;
    why = std::strerror(error);
    return false;
}

std::pair<int, int> first_same_file(const std::vector<RunFileName>& files) {
    std::vector<FileIdentity> ids;
    for (const RunFileName& f : files) ids.push_back(identity_of_name(f.name));
    // The smallest later index wins: for files A, B, B, A the result is {1, 2}, not {0, 3}.
    for (std::size_t later = 1; later < ids.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (ids[earlier] == ids[later]) return {int(earlier), int(later)};
    return {-1, -1};
}

}  // namespace hydran
