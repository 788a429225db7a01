// The result tables of a printed report read back as numbers: for every
// solution, the rows of its pipe table and of its junction table, each
// value with the digits the report printed. The library's figures are
// checked against them.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hydran::testing {

struct PrintedValue {
    double value = 0;
    int decimals = 0;
};

struct PrintedSolution {
    // Pipe number -> flow, head loss, pump head, minor loss, velocity, HL/1000.
    std::map<int, std::vector<PrintedValue>> pipes;
    // Junction number -> demand, grade (and elevation, pressure when the
    // junction has an elevation).
    std::map<int, std::vector<PrintedValue>> junctions;
    // The water surface elevation of each tank of the status report, in
    // the order of the tanks.
    std::vector<PrintedValue> tank_levels;
};

inline PrintedValue printed_value(const std::string& token) {
    PrintedValue v;
    v.value = std::stod(token);
    const std::size_t point = token.find('.');
    v.decimals = point == std::string::npos ? 0 : int(token.size() - point - 1);
    return v;
}

inline std::vector<std::string> tokens_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

inline bool all_numbers(const std::vector<std::string>& tokens) {
    for (const std::string& t : tokens)
        if (t.find_first_not_of("0123456789.-") != std::string::npos) return false;
    return !tokens.empty();
}

inline std::vector<PrintedSolution> printed_solutions(const std::string& report) {
    std::vector<PrintedSolution> out;
    std::istringstream in(report);
    enum { None, Pipes, Junctions, Tanks } table = None;
    for (std::string line; std::getline(in, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos) {
            out.emplace_back();
            table = Pipes;
            continue;
        }
        if (line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos && !out.empty()) {
            table = Junctions;
            continue;
        }
        if (line.find("TANK NO.  CONN. PIPE") != std::string::npos && !out.empty()) {
            table = Tanks;
            continue;
        }
        const std::vector<std::string> t = tokens_of(line);
        if (table == None || t.empty()) continue;
        // A tank's FULL or EMPTY mark overprints its line.
        if (table == Tanks && line.starts_with("+")) continue;
        if (!all_numbers(t)) {
            // Notes among the pipe rows (closed lines, pumps out of range)
            // do not end the table; a heading of the next part does.
            if (table == Junctions || line.find("SUMMARY") != std::string::npos) table = None;
            continue;
        }
        std::vector<PrintedValue> values;
        if (table == Pipes && t.size() == 9) {
            for (std::size_t k = 3; k < 9; ++k) values.push_back(printed_value(t[k]));
            out.back().pipes[std::stoi(t[0])] = values;
        } else if (table == Tanks && t.size() == 6) {
            out.back().tank_levels.push_back(printed_value(t[4]));
        } else if (table == Junctions && (t.size() == 3 || t.size() == 5)) {
            for (std::size_t k = 1; k < t.size(); ++k) values.push_back(printed_value(t[k]));
            out.back().junctions[std::stoi(t[0])] = values;
        }
    }
    return out;
}

// `value` shows as `printed` when rounded to the printed digits.
inline bool shows_as(double value, const PrintedValue& printed) {
    double half = 0.5;
    for (int d = 0; d < printed.decimals; ++d) half /= 10.0;
    return std::abs(value - printed.value) <= half * (1.0 + 1e-6) + 1e-9;
}

}  // namespace hydran::testing
