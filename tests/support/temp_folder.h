// A folder of a test's own under the temporary directory, removed with
// everything in it when the test is done; InTempFolder is also the current
// folder while it lives, for runs that write GEOMETRY or EQUS there.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace hydran::testing {

class TempFolder {
public:
    // The folder's name begins with `prefix`; made() tells whether it was.
    explicit TempFolder(const std::string& prefix = "hydran-test") {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class InTempFolder : public TempFolder {
public:
    explicit InTempFolder(const std::string& prefix = "hydran-test") : TempFolder(prefix) {
        std::error_code ec;
        back_ = std::filesystem::current_path(ec);
        if (made()) std::filesystem::current_path(path(), ec);
    }
    // Back to the folder it was entered from before the folder goes.
    ~InTempFolder() {
        std::error_code ec;
        if (made()) std::filesystem::current_path(back_, ec);
    }

private:
    std::filesystem::path back_;
};

}  // namespace hydran::testing
