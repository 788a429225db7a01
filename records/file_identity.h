// Files as the system knows them, for the checks that keep a slip of the
// user from destroying a file: an output that is the input or another
// output of the same run, whatever the spelling of its name.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hydran {

// An existing file by its device and inode (so that hard links, symbolic
// links and other spellings of its name are one file), a file still to be
// made by its full path.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;

    bool operator==(const FileIdentity& o) const {
        if (exists != o.exists) return false;
        return exists ? device == o.device && inode == o.inode : path == o.path;
    }
};

FileIdentity identity_of_name(const std::string& name);

// Whether `path` names a file that can be read: false with the system's
// reason in `why` (a folder is no file to read: "Is a directory").
bool readable_file(const std::string& path, std::string& why);

// A file of a run as its messages name it ("the map file") and its name.
struct RunFileName {
    std::string what;
    std::string name;
};

// The first pair of `files` that are one file, as the indices (earlier,
// later); {-1, -1} when all are different files.
std::pair<int, int> first_same_file(const std::vector<RunFileName>& files);

}  // namespace hydran
