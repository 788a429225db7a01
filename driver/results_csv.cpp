/*
 * Collects the junction, pipe and tank figures of the solutions as CSV text and puts them out as
 * three files. run_analysis first has results_folder_problem look at the folder, then hands
 * solutions to take_solution through the model's solution watch, and calls write once the run is
 * finished. Until then the rows stay in three strings in memory. The headers take their units from
 * the first solution.
 */
#include "driver/results_csv.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "network/tanks.h"
#include "records/replaced_file.h"
#include "report/report.h"

namespace hydran {

namespace {

// A value with the report's decimals; empty for a value the report does
// not show (a junction cut off, a pressure at elevation zero).
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // The report never shows -0.00.
    std::string s = buf;
    // Only a text made of '-', '0' and '.' loses its sign: -0.001 with two decimals becomes 0.00,
    // but -0.01 stays.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

// A field with a comma, quote or line feed is put in quotes and its own quotes are doubled: P"1
// becomes "P""1". An empty field stays empty, which the searches for a name in take_solution rely
// on.
std::string quoted(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

struct UnitNames {
    const char* flow;
    const char* length;
    const char* pressure;
    const char* velocity;
};

UnitNames unit_names(const Model& m) {
    // Indexed by unit_code 0 to 3; only 3 goes with metric units. Another code gets a neutral flow
    // name instead of an index outside the table.
    static const char* flows[] = {"CFS", "GPM", "MGD", "CMD"};
    const bool si = m.unit_code == 3;
    return {m.unit_code >= 0 && m.unit_code <= 3 ? flows[m.unit_code] : "flow unit", si ? "m" : "ft",
            si ? "kg/cm2" : "psig", si ? "m/s" : "ft/s"};
}

std::string folder_of(const std::string& path) {
    // Trailing slashes are passed over first, so that a/b/ gives a and not a/b. A bare name gives
    // "." and /b gives "/".
    std::size_t slash = path.find_last_not_of('/');
    if (slash == std::string::npos) return "/";
    slash = path.rfind('/', slash);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Makes nothing itself. Only the parent is tested because write makes a single level of folder.
std::string results_folder_problem(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : "it is a file, not a folder";
    if (is_folder(folder_of(folder))) return "";
    return "there is no folder " + folder_of(folder) + " to make it in";
}

ResultsCsv::ResultsCsv(std::string folder, ElementIdOf id_of)
    : folder_(std::move(folder)), id_of_(std::move(id_of)) {}

void ResultsCsv::take_solution(const Model& m, int data_set) {
    auto id = [&](const char* kind, int number) { return id_of_ ? quoted(id_of_(kind, number)) : std::string(); };
    const UnitNames u = unit_names(m);
    // A steady state is written as hour 0.
    const double time = m.eps_flag > 0 ? double(m.eps_time) : 0.0;
    const std::string when = std::to_string(data_set) + "," + std::to_string(m.simulation_number) + "," + fixed(time, 3);
    // The three headers are set together, so one test serves for all of them.
    if (junctions_.empty()) {
        junctions_ = std::string("# HYDRAN results, every junction of every solution as the report prints it\n") +
                     "data_set,simulation,time_h,junction,id,demand_" + u.flow + ",grade_" + u.length + ",elevation_" +
                     u.length + ",pressure_" + u.pressure + "\n";
        pipes_ = std::string("# HYDRAN results, every pipe of every solution as the report prints it") +
                 " (flow positive from node1 to node2; a closed line with no figures)\n" +
                 "data_set,simulation,time_h,pipe,id,node1,node2,state,flow_" + u.flow + ",head_loss_" + u.length +
                 ",pump_head_" + u.length + ",minor_loss_" + u.length + ",velocity_" + u.velocity + ",head_loss_per_1000\n";
        tanks_ = std::string("# HYDRAN results, every variable-level tank of every solution (its water surface)\n") +
                 "data_set,simulation,time_h,tank,pipe,id,water_surface_" + std::string(u.length) + "\n";
    }
    for (int j = 1; j <= m.junction_count; ++j) {
        const int number = m.JunctionTable.number[j];
        const bool cut_off = left_out(m, j);
        // An elevation of exactly zero leaves the pressure empty; a junction cut off loses its
        // grade as well, but keeps its demand and elevation.
        const bool pressure_shown = !cut_off && m.JunctionTable.elevation[j] != 0.0f;
        junctions_ += when + "," + std::to_string(number) + "," + id("junction", number) + "," +
                      fixed(shown_demand_of(m, j), 2) + "," + (cut_off ? "" : fixed(m.JunctionTable.grade[j], 2)) +
                      "," + fixed(m.JunctionTable.elevation[j], 2) + "," +
                      (pressure_shown ? fixed(pressure_of(m, j), 2) : "") + "\n";
    }
    for (int i = 1; i <= m.network_pipe_count(); ++i) {
        const int number = m.PipeTable.number[i];
        const bool closed = m.PipeTable.closed[i] != 0;
        // The map may hold this number as a pipe, a pump or a valve, so the kinds are tried in
        // turn until one gives an id.
        std::string name = id("pipe", number);
        if (name.empty()) name = id("pump", number);
        if (name.empty()) name = id("valve", number);
        // Node 0 is an end without a junction; it is written as 0 and the junction table is not
        // read for it.
        const auto node = [&](int j) { return j > 0 ? std::to_string(m.JunctionTable.number[j]) : std::string("0"); };
        pipes_ += when + "," + std::to_string(number) + "," + name + "," + node(m.PipeTable.node1[i]) + "," +
                  node(m.PipeTable.node2[i]) + "," + (closed ? "closed" : "open");
        if (closed) {
            // Six commas, one for each figure of an open line, keep the columns in step with the
            // header.
            pipes_ += ",,,,,,\n";
            continue;
        }
        const PipeFigures f = pipe_figures_of(m, i);
        pipes_ += "," + fixed(f.flow, 2) + "," + fixed(f.head_loss, 2) + "," + fixed(f.pump_head, 2) + "," +
                  fixed(f.minor_loss, 2) + "," + fixed(f.velocity, 2) + "," + fixed(f.head_loss_per_1000, 4) + "\n";
    }
    for (int k = 1; k <= m.tank_count; ++k) {
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        const int pipe = m.PipeTable.number[p];
        std::string name = id("tank", pipe);
        // The pipe's junction end: node1, unless that is 0. Its number is the second key tried for
        // the tank's id, after the pipe's number.
        const int j = m.PipeTable.node1[p] != 0 ? m.PipeTable.node1[p] : m.PipeTable.node2[p];
        if (name.empty() && j > 0) name = id("tank", m.JunctionTable.number[j]);
        tanks_ += when + "," + std::to_string(k) + "," + std::to_string(pipe) + "," + name + "," +
                  fixed(m.PipeTable.fixed_grade[p], 2) + "\n";
    }
}

bool ResultsCsv::write(std::string& failed) const {
    // The folder is made only now, so a run that stops before its analysis leaves no new folder.
    if (!is_folder(folder_) && ::mkdir(folder_.c_str(), 0777) != 0) {
        failed = folder_ + ": " + std::strerror(errno);
        return false;
    }
    const std::string none = "# HYDRAN results: no solution was reported\n";
    // A run without solutions still writes all three files, each with the one line of `none`. The
    // order must be that of RESULTS_CSV_FILES, as both are indexed by k below.
    const std::string texts[] = {junctions_.empty() ? none : junctions_, pipes_.empty() ? none : pipes_,
                                 tanks_.empty() ? none : tanks_};
    std::vector<FileText> files;
    for (int k = 0; k < 3; ++k) files.push_back({folder_ + "/" + RESULTS_CSV_FILES[k], texts[k]});
    return replace_files(files, failed);
}

}  // namespace hydran
