// Text split into records: at '\n', a '\r' before the '\n' dropped, and a
// last line without '\n' counted (so an empty text is one empty line). The record engine reads text this way,
// and so do the programs that read the files it writes.
#pragma once

#include <cstddef>
#include <string_view>

namespace hydran {

class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : rest_(text) {}
    // The next line, or false after the last one.
    bool next(std::string_view& line) {
        if (done_) return false;
        std::size_t nl = rest_.find('\n');
        if (nl == std::string_view::npos) {
            line = rest_;
            done_ = true;
        } else {
            line = rest_.substr(0, nl);
            rest_.remove_prefix(nl + 1);
            // An empty text after the last '\n' is no further line.
            if (rest_.empty()) done_ = true;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

}  // namespace hydran
