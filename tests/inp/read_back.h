// What a conversion wrote, read back: the card set through the program's
// own input, the numbers the map file gives the INP ids, and the rows and
// numbers of a report.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "network/input.h"
#include "network/model.h"
#include "records/file_units.h"
#include "tests/support/read_text.h"

namespace hydran::testing {

// A data set read by the program's own input, as a run reads it.
struct ReadSet {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    bool ok = false;
};

inline ReadSet read_data_set(const std::filesystem::path& dat, const std::filesystem::path& report) {
    ReadSet r;
    FileUnits io;
    std::FILE* in = std::fopen("/dev/null", "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    io.set_console(in, out);
    if (io.open_input(UNIT_INPUT, dat.string()) && io.open_output(UNIT_REPORT, report.string())) {
        try {
            read_control_record(*r.m, io);
            read_pipe_records(*r.m, io);
            number_junctions(*r.m, io);
            read_junction_records(*r.m, io);
            read_option_records(*r.m, io);
            r.ok = r.m->stop_flag == 0;
        } catch (const RunEnd&) {
        }
    }
    io.close_all();
    std::fclose(in);
    std::fclose(out);
    return r;
}

// The numbers the map file gives the INP ids of junctions and links.
inline std::map<std::string, int> map_numbers(const std::filesystem::path& map_file) {
    std::map<std::string, int> number;
    std::istringstream map(read_text(map_file));
    for (std::string line; std::getline(map, line);) {
        std::istringstream f(line);
        std::string kind, n, id;
        std::getline(f, kind, ',');
        std::getline(f, n, ',');
        std::getline(f, id, ',');
        if (kind == "junction" || kind == "pipe" || kind == "valve" || kind == "pump") number[id] = std::stoi(n);
    }
    return number;
}

// The first row after `heading` in the report that begins with the number n.
inline std::string report_row(const std::string& rpt, const char* heading, int n) {
    const size_t at = rpt.find(heading);
    if (at == std::string::npos) return "";
    std::istringstream lines(rpt.substr(at));
    for (std::string l; std::getline(lines, l);) {
        std::istringstream f(l);
        int first = 0;
        if (f >> first && first == n) return l;
    }
    return "";
}

// The k-th number (from 0) of a report row.
inline double field(const std::string& l, int k) {
    std::istringstream f(l);
    double v = 0;
    for (int i = 0; i <= k; ++i) f >> v;
    return v;
}

}  // namespace hydran::testing
