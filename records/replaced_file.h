// An output file replaced as a whole: its text goes to a scratch file in
// the same folder, which takes the file's name only when every output of
// the run is written. A run that fails on the way (a full disk, a folder
// that cannot be written) leaves the old file as it was, and never a part
// of the new one. A name that is a symbolic link replaces the file it
// leads to; one that is no regular file (a device such as /dev/null, a
// pipe) is written straight, having no contents to keep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace hydran {

class ReplacedFile {
public:
    explicit ReplacedFile(std::string path);
    ~ReplacedFile();  // removes the scratch file unless committed
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Writes the whole text to the scratch file; false with the system's
    // reason in failure().
    bool write(std::string_view text);
    // Gives the scratch file the file's name; false with the reason.
    bool commit();
    const std::string& path() const { return path_; }
    const std::string& failure() const { return failure_; }

private:
    int open_scratch(const struct stat* old);

    std::string path_;
    std::string scratch_;
    std::string failure_;
    bool direct_ = false;  // written straight into path_, nothing to rename
};

// Writes every text to its file, all or none: each goes to its scratch
// file first, and only when all are written do they take their names. On
// failure returns false with the file and the system's reason in `failed`
// ("NAME: reason"), every file left as it was.
struct FileText {
    std::string path;
    std::string_view text;
};
bool replace_files(const std::vector<FileText>& files, std::string& failed);

}  // namespace hydran
