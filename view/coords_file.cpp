// The converter's map file read back.
#include "view/coords_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "records/line_splitter.h"

namespace hydran::view {

namespace {

// Turns the text of a map file into the tables of a CoordsFile, one table per kind of element.
// read_coords_file loads the whole file and hands it to parse_coords, which takes it line by line:
// trim, skip or split, then check the fields and insert a MapPoint into the table that table_of
// picks. The first line that is neither blank nor a comment must be the header, since its width
// decides whether a sixth field is read. The first fault ends the parse with a message, and the
// entries stored before it stay in the CoordsFile.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits one CSV line; a field in double quotes may hold commas, and a
// doubled quote inside it stands for one quote.
std::vector<std::string> split_csv(std::string_view line) {
    // Starting with one field keeps empty ones: `pipe,7,"A,1",,` gives five fields, the third
    // being A,1 and the last two empty.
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
    // Runs after the quotes are gone, so blanks at the ends of a quoted field are dropped too.
    for (std::string& f : fields) f = std::string(trim(f));
    return fields;
}

// A coordinate: a finite number of a size a map can have.
bool parse_number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "12m" fails, as does an empty field. from_chars accepts
    // "inf" and "nan", hence the isfinite test.
    return ec == std::errc() && ptr == end && std::isfinite(value) && std::fabs(value) < 1e15;
}

// Refuses "7.0", an empty field and a number too large for int; a negative number passes.
bool parse_int(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The kind must match exactly, in lower case; null tells the caller that it is unknown.
std::map<int, MapPoint>* table_of(CoordsFile& c, const std::string& kind) {
    if (kind == "junction") return &c.junctions;
    if (kind == "reservoir") return &c.reservoirs;
    if (kind == "tank") return &c.tanks;
    if (kind == "pipe") return &c.pipes;
    if (kind == "pump") return &c.pumps;
    if (kind == "valve") return &c.valves;
    return nullptr;
}

// A pipe number may carry a pipe and one pump or valve (a pump or valve
// joined with its pipe), never a pump and a valve.
bool pump_and_valve(const CoordsFile& c, int number, long* other_line) {
    const std::map<int, MapPoint>& other = c.pumps.count(number) ? c.pumps : c.valves;
    auto it = other.find(number);
    if (it == other.end() || !c.pumps.count(number) || !c.valves.count(number)) return false;
    *other_line = it->second.line;
    return true;
}

bool is_header(const std::vector<std::string>& f) {
    return f.size() >= 5 && f[0] == "kind" && f[1] == "number" && f[2] == "id" && f[3] == "x" &&
           f[4] == "y" && (f.size() == 5 || (f.size() == 6 && f[5] == "reversed"));
}

}  // namespace

bool parse_coords(std::string_view text, const std::string& file, CoordsFile& coords,
                  std::string* error) {
    coords.file_name = file;
    bool header_seen = false;
    size_t columns = 5;
    long line_number = 0;
    LineSplitter lines(text);
    std::string_view raw;
    while (lines.next(raw)) {
        std::string_view line = trim(raw);
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // place in the file.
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
        std::map<int, MapPoint>* table = table_of(coords, f[0]);
        if (!table) return say("unknown kind '" + f[0] + "'");
        int number = 0;
        if (!parse_int(f[1], number)) return say("the number '" + f[1] + "' is not a whole number");
        MapPoint p;
        p.id = f[2];
        p.line = line_number;
        // With both fields empty the element is kept without a place; with only one empty,
        // parse_number fails and the line is refused.
        if (!f[3].empty() || !f[4].empty()) {
            double x = 0, y = 0;
            if (!parse_number(f[3], x) || !parse_number(f[4], y))
                return say("the coordinates '" + f[3] + "," + f[4] + "' are not numbers");
            p.xy = std::make_pair(x, y);
        }
        // A sixth field counts only if the header named it; when it is missing or empty, reversed
        // stays false.
        if (columns == 6 && f.size() >= 6 && !f[5].empty()) {
            if (f[5] != "0" && f[5] != "1") return say("reversed is '" + f[5] + "', not 0 or 1");
            p.reversed = f[5] == "1";
        }
        // emplace leaves an existing entry alone, so on a duplicate `at` still holds the line of
        // the first one.
        auto [at, added] = table->emplace(number, std::move(p));
        if (!added)
            return say(f[0] + " " + f[1] + " is named twice (also on line " + std::to_string(at->second.line) + ")");
        long other = 0;
        // Runs after the insertion, because it looks for the number in both tables.
        if (pump_and_valve(coords, number, &other))
            return say("pipe " + f[1] + " is named as a pump and as a valve (also on line " + std::to_string(other) + ")");
    }
    // Reached by an empty text or one of comments only.
    if (!header_seen) {
        *error = file + ": no header line kind,number,id,x,y";
        return false;
    }
    return true;
}

bool read_coords_file(const std::string& path, CoordsFile& coords, std::string* error) {
    // Binary mode leaves line ends as they are; trim removes a carriage return left at the end of
    // a line.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_coords(text, path, coords, error);
}

}  // namespace hydran::view
