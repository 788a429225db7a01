/*
 * Words each problem an import step reports and appends it to the shared result, as a refusal or a
 * note. Bad numbers go through refuse, which shares its wording with disallowed approximations but
 * alone raises the fault count.
 */
#include "inp/import_log.h"

#include <sstream>

namespace hydran::inp {

// Default stream precision gives six significant digits, so 1234567 reads 1.23457e+06.
std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

void ImportLog::add_reason(const std::string& section, int line, const std::string& id,
                          const std::string& why) {
    std::string where = section.empty() ? "" : "[" + section + "]";
    if (line > 0) where += (where.empty() ? "line " : " line ") + std::to_string(line);
    if (!id.empty()) where += (where.empty() ? "id " : " id ") + id;
    result_.refusals.push_back(where.empty() ? why : where + ": " + why);
}

void ImportLog::refuse(const std::string& section, int line, const std::string& id,
                      const std::string& why) {
    add_reason(section, line, id, why);
    ++faults_;
}

bool ImportLog::approximate(const std::string& section, int line, const std::string& id,
                           const std::string& what) {
    if (approximate_allowed_) {
        result_.notes.push_back("[" + section + "] " + (id.empty() ? "" : "id " + id + ": ") + what);
        return true;
    }
    // The network is built on without it, so that every further reason
    // is listed too.
    add_reason(section, line, id, what + " (only with --approximate)");
    return false;
}

double ImportLog::number(const InpRow& row, size_t k, const std::string& section, double fallback) {
    if (k >= row.words.size()) return fallback;
    double v = 0;
    if (!parse_number(row.words.view(k), v)) {
        // Row word 0 serves as the id; it exists because k is below the word count.
        refuse(section, row.line, row.words[0], "'" + row.words[k] + "' is not a number");
        return fallback;
    }
    return v;
}

}  // namespace hydran::inp
