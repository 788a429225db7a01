/*
 * Each text is written to a temporary file beside its target, and a rename then puts it in place.
 * replace_files makes two passes, write() for every file and then commit() for every file, so a
 * failed write stops the run of renames before it starts. write() must come first: it may change
 * path_ to the resolved target, which commit() then renames onto.
 */
#include "records/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

namespace hydran {

namespace {

// "out/a.txt" gives "out", "/a.txt" gives "/", and a bare "a.txt" gives ".".
std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)) {}

ReplacedFile::~ReplacedFile() {
    // scratch_ is non-empty only between a successful mkstemp and a successful rename.
    if (!scratch_.empty()) ::unlink(scratch_.c_str());
}

// Opens the scratch file beside `path_`, with the old file's permissions
// or those of a new file; -1 with the reason in failure_.
int ReplacedFile::open_scratch(const struct stat* old) {
    // Staying in the target's folder keeps the rename within one file system; mkstemp fills in the
    // X's in place.
    std::string name = folder_of(path_) + "/.hydran-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int error = errno;
        failure_ = std::strerror(error);
        if (error == ENOENT) failure_ += " (there is no folder " + folder_of(path_) + ")";
        return -1;
    }
    scratch_ = name;
    if (old) {
        (void)!::fchmod(fd, old->st_mode & 07777);
    } else {
        // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives
        // 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        (void)!::fchmod(fd, 0666 & ~mask);
    }
    return fd;
}

bool ReplacedFile::write(std::string_view text) {
    struct stat st;
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        failure_ = std::strerror(EISDIR);
        return false;
    }
    // Renaming onto the link's own name would replace the link itself.
    if (exists) {
        // The file a symbolic link leads to is the one replaced.
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
    }
    direct_ = exists && !S_ISREG(st.st_mode);
    int fd = direct_ ? ::open(path_.c_str(), O_WRONLY | O_CLOEXEC) : open_scratch(exists ? &st : nullptr);
    if (fd < 0) {
        if (direct_) failure_ = std::strerror(errno);
        return false;
    }
    const char* at = text.data();
    std::size_t left = text.size();
    // write(2) may take only part of the bytes, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        at += n;
        left -= std::size_t(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplacedFile::commit() {
    if (direct_) return true;
    if (scratch_.empty()) {
        failure_ = "nothing was written";
        return false;
    }
    if (::rename(scratch_.c_str(), path_.c_str()) != 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    // The scratch name is gone now, so the destructor has nothing to unlink.
    scratch_.clear();
    return true;
}

bool replace_files(const std::vector<FileText>& files, std::string& failed) {
    std::vector<std::unique_ptr<ReplacedFile>> made;
    for (const FileText& f : files) {
        made.push_back(std::make_unique<ReplacedFile>(f.path));
        if (!made.back()->write(f.text)) {
            failed = f.path + ": " + made.back()->failure();
            return false;
        }
    }
    // A rename fails only in rare cases (the folder changed under the
    // run); what was renamed before stays renamed.
    for (std::size_t k = 0; k < made.size(); ++k) {
        if (!made[k]->commit()) {
            failed = files[k].path + ": " + made[k]->failure();
            return false;
        }
    }
    return true;
}

}  // namespace hydran
