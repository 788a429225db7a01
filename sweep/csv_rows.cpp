/*
 * Builds the CSV text of a sweep in memory, field by field, through one helper for numbers and one
 * for free text. The same two conditions, fire flow and time window, choose columns in the header
 * and in the rows, so a new column has to be added in both places.
 */
#include "sweep/csv_rows.h"

#include <charconv>
#include <cmath>

namespace hydran::sweep {

namespace {

void put_number(std::string& out, double value) {
    if (std::isnan(value)) return;
    char buffer[32];
    const float single = static_cast<float>(value);
    // 0.5 survives the cast and is written as a float; the double 0.1 does not, and is written as
    // a double. Both come out short.
    auto [end, ec] = static_cast<double>(single) == value
                         ? std::to_chars(buffer, buffer + sizeof buffer, single)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// A text field, quoted when it holds a separator, a quote or a line end.
void put_text(std::string& out, const std::string& text) {
    // An id A"1 becomes "A""1".
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csv_text(const std::vector<Row>& rows, SweepKind kind, bool over_window) {
    const bool fire = kind == SweepKind::FireFlow;
    std::string out = kind == SweepKind::Criticality ? "pipe" : fire ? "junction" : "scenario";
    if (fire) out += ",residual_pressure";
    out += over_window ? ",lowest_pressure,lowest_node,lowest_time,below,cut_off,demand_not_served,error\n"
                       : ",lowest_pressure,lowest_node,below,cut_off,demand_not_served,error\n";
    for (const Row& row : rows) {
        put_text(out, row.id);
        if (fire) {
            out += ',';
            put_number(out, row.residual_pressure);
        }
        out += ',';
        put_number(out, row.lowest_pressure);
        out += ',';
        put_text(out, row.lowest_node);
        if (over_window) {
            out += ',';
            // Seconds to hours: 9000 gives 2.5, and NaN stays NaN, an empty field.
            put_number(out, row.lowest_time / 3600.0);
        }
        out += ',' + std::to_string(row.below) + ',' + std::to_string(row.cut_off) + ',';
        put_number(out, row.demand_not_served);
        out += ',';
        put_text(out, row.error);
        out += '\n';
    }
    return out;
}

}  // namespace hydran::sweep
