// Runs the input phases of one data set on a Model from a data file held
// in a string: unit 5 is that file, unit 6 a report file, unit 9 the
// GEOMETRY file when asked for. The run-ending exits are caught the way
// main catches them (the error exit writes its report line first), and
// the report and geometry texts are handed back for comparison.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "network/exits.h"
#include "network/input.h"
#include "network/model.h"
#include "records/file_units.h"
#include "tests/support/read_text.h"

namespace hydran::testing {

// How far the input goes.
enum class Phases { Control, Pipes, Junctions, Options };

struct InputRun {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    std::string report, geometry;
    bool ended = false;  // a run-ending exit was taken
    RunEnd::Kind end_kind = RunEnd::Completion;
    Model& m() { return *model; }
};

// A fresh name in the temporary directory for each file of each run.
inline std::filesystem::path temp_file_name(const char* what) {
    static int serial = 0;
    auto name = "hydran_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" + what;
    return std::filesystem::temp_directory_path() / name;
}

inline void run_phases(Model& m, FileUnits& io, Phases upto) {
    read_control_record(m, io);
    if (upto == Phases::Control) return;
    read_pipe_records(m, io);
    if (upto == Phases::Pipes) return;
    number_junctions(m, io);
    read_junction_records(m, io);
    if (upto == Phases::Junctions) return;
    read_option_records(m, io);
}

inline std::unique_ptr<InputRun> run_input(const std::string& data,
                                           Phases upto = Phases::Options,
                                           bool lineplot = false) {
    auto run = std::make_unique<InputRun>();
    auto input = temp_file_name("input.dat");
    auto report = temp_file_name("report.txt");
    auto geometry = temp_file_name("GEOMETRY");
    { std::ofstream(input, std::ios::binary) << data; }
    {
        FileUnits io;
        io.open_input(UNIT_INPUT, input.string());
        io.open_output(UNIT_REPORT, report.string());
        if (lineplot) io.open_output(UNIT_GEOMETRY, geometry.string());
        run->m().lineplot = lineplot;
        try {
            run_phases(run->m(), io, upto);
        } catch (const RunEnd& e) {
            run->ended = true;
            run->end_kind = e.kind;
            if (e.kind == RunEnd::Error) io.write(UNIT_REPORT, ERROR_EXIT_LAYOUT);
        }
        io.close_all();
    }
    run->report = read_text(report);
    if (lineplot) run->geometry = read_text(geometry);
    std::filesystem::remove(input);
    std::filesystem::remove(report);
    std::filesystem::remove(geometry);
    return run;
}

// Builds one card image from fields right-justified in their widths:
// card({{1, "0"}, {4, "1"}, {5, "12"}}) is "0   1   12".
inline std::string card(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string line;
    for (const auto& [width, text] : fields) {
        if (static_cast<int>(text.size()) < width) line.append(width - text.size(), ' ');
        line += text;
    }
    return line + "\n";
}

// Lines joined as the report file holds them.
inline std::string lines(std::initializer_list<std::string> ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
}

}  // namespace hydran::testing
