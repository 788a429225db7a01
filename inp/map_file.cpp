#include "inp/map_file.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "records/line_splitter.h"
#include "records/trim.h"

namespace hydran::inp {
namespace {

constexpr const char* KINDS[] = {"junction", "reservoir", "tank", "pipe", "pump", "valve"};

// An id with a comma or a quote is quoted, so that CSV readers split right.
// `s` as a CSV field at the end of `out`: quoted, its quotes doubled, when
// it holds a comma or a quote.
void append_csv_field(std::string& out, const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A field or line without the blanks, tabs and carriage returns around it.
std::string_view trim(std::string_view s) { return trimmed(s, " \t\r"); }

// Splits one CSV line; a field in double quotes may hold commas, and a
// doubled quote inside it stands for one quote.
std::vector<std::string> split_csv(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& f : fields) f = std::string(trim(f));
    return fields;
}

// A coordinate: a finite number of a size a map can have.
bool parse_number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value) && std::fabs(value) < 1e15;
}

bool parse_int(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool is_header(const std::vector<std::string>& f) {
    return f.size() >= 5 && f[0] == "kind" && f[1] == "number" && f[2] == "id" && f[3] == "x" &&
           f[4] == "y" && (f.size() == 5 || (f.size() == 6 && f[5] == "reversed"));
}

}  // namespace

bool is_map_kind(std::string_view kind) {
    for (const char* k : KINDS)
        if (kind == k) return true;
    return false;
}

// Appended to one string, without a stream's formatting: the map of a
// network of a million pipes has two million rows.
std::string map_file_text(const std::vector<MapRow>& rows, const std::vector<std::string>& notes) {
    std::string out = "kind,number,id,x,y,reversed\n";
    for (const std::string& n : notes) {
        out += "# ";
        out += n;
        out += '\n';
    }
    char number[16];
    for (const MapRow& r : rows) {
        out += r.kind;
        out += ',';
        out.append(number, std::to_chars(number, number + sizeof number, r.number).ptr);
        out += ',';
        append_csv_field(out, r.id);
        out += ',';
        out += r.x;
        out += ',';
        out += r.y;
        out += r.reversed ? ",1\n" : ",0\n";
    }
    return out;
}

bool write_map_file(const std::string& path, const std::vector<MapRow>& rows,
                    const std::vector<std::string>& notes) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << map_file_text(rows, notes);
    out.flush();
    return bool(out);
}

bool parse_map_file(std::string_view text, const std::string& file, const MapRowTaker& take,
                    std::string* error) {
    bool header_seen = false;
    size_t columns = 5;
    long line_number = 0;
    LineSplitter lines(text);
    std::string_view raw;
    while (lines.next(raw)) {
        std::string_view line = trim(raw);
        ++line_number;
        if (line.empty() || line.front() == '#') continue;
        auto say = [&](const std::string& what) {
            *error = file + ": line " + std::to_string(line_number) + ": " + what;
            return false;
        };
        std::vector<std::string> f = split_csv(line);
        if (!header_seen) {
            if (!is_header(f)) return say("expected the header kind,number,id,x,y (or kind,number,id,x,y,reversed)");
            header_seen = true;
            columns = f.size();
            continue;
        }
        if (f.size() < 5) return say("expected five fields: kind,number,id,x,y");
        if (!is_map_kind(f[0])) return say("unknown kind '" + f[0] + "'");
        MapRow r;
        r.kind = f[0];
        if (!parse_int(f[1], r.number)) return say("the number '" + f[1] + "' is not a whole number");
        r.id = f[2];
        r.x = f[3];
        r.y = f[4];
        r.line = line_number;
        if (!r.x.empty() || !r.y.empty()) {
            double x = 0, y = 0;
            if (!parse_number(r.x, x) || !parse_number(r.y, y))
                return say("the coordinates '" + r.x + "," + r.y + "' are not numbers");
            r.place = std::make_pair(x, y);
        }
        if (columns == 6 && f.size() >= 6 && !f[5].empty()) {
            if (f[5] != "0" && f[5] != "1") return say("reversed is '" + f[5] + "', not 0 or 1");
            r.reversed = f[5] == "1";
        }
        if (std::string why = take(std::move(r)); !why.empty()) return say(why);
    }
    if (!header_seen) {
        *error = file + ": no header line kind,number,id,x,y";
        return false;
    }
    return true;
}

}  // namespace hydran::inp
