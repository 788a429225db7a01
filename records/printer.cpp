// Telling the printer's name, and finding its spooler.
#include "records/printer.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace hydran {

// Only the given name is upper-cased, so PRINTER_NAME must itself stay in capitals or nothing
// matches.
bool is_printer_name(std::string_view name) {
    const std::string_view printer = PRINTER_NAME;
    if (name.size() != printer.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // toupper is undefined for a negative char, hence the cast.
        if (std::toupper(static_cast<unsigned char>(name[i])) != printer[i]) return false;
    }
    return true;
}

// Tries each entry in order: "/bin::/opt" gives /bin/lpr, ./lpr, /opt/lpr.
bool spooler_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    std::string candidate;
    while (true) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty entry of PATH is the current directory.
        candidate.assign(dir.empty() ? std::string_view(".") : dir);
        candidate.append("/lpr");
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        // Must come before the step below: npos + 1 wraps to 0, and the last entry would repeat
        // forever.
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace hydran
