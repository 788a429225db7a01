#include "inp/map_file.h"

#include <fstream>

namespace hydran::inp {
namespace {

// An id with a comma or a quote is quoted, so that CSV readers split right.
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool write_map_file(const std::string& path, const std::vector<MapRow>& rows,
                    const std::vector<std::string>& notes) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << "kind,number,id,x,y,reversed\n";
    for (const std::string& n : notes) out << "# " << n << '\n';
    for (const MapRow& r : rows)
        out << r.kind << ',' << r.number << ',' << csv_field(r.id) << ',' << r.x << ','
            << r.y << ',' << (r.reversed ? 1 : 0) << '\n';
    out.flush();
    return bool(out);
}

}  // namespace hydran::inp
