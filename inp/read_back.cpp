/*
 * Runs the input readers in a fixed sequence on one model, and scans a report for its closing
 * text.
 */
#include "inp/read_back.h"

#include <cstdio>

#include "network/input.h"

namespace hydran::inp {

void read_data_set_records(Model& m, Units& io) {
    read_control_record(m, io);
    read_pipe_records(m, io);
    number_junctions(m, io);
    read_junction_records(m, io);
    read_option_records(m, io);
}

std::string last_report_line(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    // A report that cannot be opened gives the same result as a blank one.
    if (!f) return {};
    std::string last;
    char buf[256];
    // A line over 255 characters comes in pieces, of which the last not blank is kept.
    while (std::fgets(buf, sizeof buf, f)) {
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
        size_t first = s.find_first_not_of(' ');
        if (first != std::string::npos) last = s.substr(first);
    }
    std::fclose(f);
    return last;
}

}  // namespace hydran::inp
