#include "driver/run.h"

#include <cstring>
#include <memory>
#include <string>

#include "eps/eps.h"
#include "network/exits.h"
#include "network/input.h"
#include "title/title.h"
#include "topology/topology.h"

namespace hydran {

namespace {

bool is_blank(const char* text, int width) {
    for (int i = 0; i < width; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// A file name as typed: the 14 characters without surrounding blanks.
std::string file_name(const char* text) {
    std::string name(text, 14);
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::size_t last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

void set_field(char* field, int width, const char* value) {
    std::memset(field, ' ', static_cast<std::size_t>(width));
    std::memcpy(field, value, std::strlen(value));
}

bool open_or_say(Units& io, bool ok, const std::string& what, const std::string& name) {
    if (!ok) {
        io.console_message(" *** HYDRAN CANNOT OPEN THE " + what + " '" + name + "'");
        io.close_all();
    }
    return ok;
}

// One data set, from its control record to the end of its analysis.
void run_data_set(Model& m, Units& io, SolverWork& work) {
    read_control_record(m, io);  // takes the completion exit on zero pipes
    read_pipe_records(m, io);
    number_junctions(m, io);
    read_junction_records(m, io);
    read_option_records(m, io);  // ends with the first simulation record

    run_topology_phase(m, io);  // connectivity, loops, summary line
    run_simulations(m, io, work);
}

}  // namespace

bool run_dialogue(Units& io, DialogueAnswers& a) {
    titl10(io);
    io.write(UNIT_CONSOLE, "(1X/1X,37(1H*)/1X'Enter the name of the input data file')");
    io.read(UNIT_CONSOLE, "(A14)", {In::chars(a.input_file_name, 14)});
    io.write(UNIT_CONSOLE,
             "(1X/1X,61(1H*)/1X,'Enter the name of the output file or LPT1 for direct printing')");
    io.read(UNIT_CONSOLE, "(A14)", {In::chars(a.report_file_name, 14)});
    if (is_blank(a.input_file_name, 14)) {
        io.write(UNIT_CONSOLE, "(' *** HYDRAN TERMINATED, NO INPUT FILE SPECIFIED ***')");
        return false;
    }
    if (is_blank(a.report_file_name, 14)) set_field(a.report_file_name, 14, "LPT1");
    io.write(UNIT_CONSOLE,
             "(1X/1X,53(1H*)/1X'Do you want to create the files for LINEPLOT (Y OR N)')");
    io.read(UNIT_CONSOLE, "(A4)", {In::chars(a.lineplot_answer, 4)});
    if (std::memcmp(a.lineplot_answer, "y   ", 4) == 0) set_field(a.lineplot_answer, 4, "Y");
    set_field(a.results_file_name, 14, "");
    if (std::memcmp(a.lineplot_answer, "Y   ", 4) == 0) {
        io.write(UNIT_CONSOLE,
                 "(1X/1X,52(1H*)/1X,'Enter the name of the Results Data File for LINEPLOT')");
        io.read(UNIT_CONSOLE, "(A14)", {In::chars(a.results_file_name, 14)});
    }
    return true;
}

RunFiles files_from_answers(const DialogueAnswers& a) {
    RunFiles f;
    f.input = file_name(a.input_file_name);
    f.report = file_name(a.report_file_name);
    f.lineplot = std::memcmp(a.lineplot_answer, "Y   ", 4) == 0;
    if (f.lineplot) f.results = file_name(a.results_file_name);
    return f;
}

bool open_run_files(Units& io, const RunFiles& f) {
    if (!open_or_say(io, io.open_input(UNIT_INPUT, f.input), "INPUT DATA FILE", f.input))
        return false;
    if (f.lineplot) {
        if (f.results.empty()) {
            io.console_message(" *** HYDRAN CANNOT OPEN THE RESULTS DATA FILE: NO NAME WAS GIVEN");
            io.close_all();
            return false;
        }
        if (!open_or_say(io, io.open_output(UNIT_RESULTS, f.results), "RESULTS DATA FILE",
                         f.results))
            return false;
    }
    // Without a report name (command line only) the report goes to
    // standard output, so that it can be piped.
    const std::string report = f.report.empty() ? "/dev/stdout" : f.report;
    if (!open_or_say(io, io.open_output(UNIT_REPORT, report), "REPORT FILE", report))
        return false;
    if (f.lineplot &&
        !open_or_say(io, io.open_output(UNIT_GEOMETRY, "GEOMETRY"), "GEOMETRY FILE", "GEOMETRY"))
        return false;
    return true;
}

void ravarar(Model& m, Units& io, SolverWork& work, bool& data_error) {
    for (;;) {
        run_data_set(m, io, work);
        io.flush_output();
        if (m.stop_flag != 0) data_error = true;
    }
}

int run_analysis(Units& io, const RunFiles& files) {
    auto model = std::make_unique<Model>();
    model->lineplot = files.lineplot;
    model->trial_work_left = files.trial_work_limit;
    if (!open_run_files(io, files)) return 1;
    auto work = make_solver_work();
    bool data_error = false;
    RunEnd::Kind end = RunEnd::Completion;
    try {
        ravarar(*model, io, *work, data_error);
    } catch (const RunEnd& e) {
        end = e.kind;
        // The run can end inside a data set (its last simulation record);
        // a control record of zero pipes ends it between data sets.
        if (model->pipe_count != 0 && model->stop_flag != 0) data_error = true;
    }
    if (files.tally) *files.tally = solver_tally(*work);
    finish_run(io, end);
    // A file that could not be completed (often seen only at its close,
    // when the last buffer goes out) makes the run a failed one.
    return (end == RunEnd::Completion && !data_error && !io.output_lost()) ? 0 : 1;
}

void finish_run(Units& io, RunEnd::Kind end) {
    if (end == RunEnd::Error) {
        try {
            io.write(UNIT_REPORT, ERROR_EXIT_LAYOUT);
        } catch (const RunEnd&) {
            // The file layer has said why the report cannot be written.
        }
    }
    try {
        io.close_all();
    } catch (const RunEnd&) {
        // Already reported by the file layer; the run ends all the same.
    }
    try {
        io.write(UNIT_CONSOLE, "(' ***** HYDRAN COMPLETED *****')");
    } catch (const RunEnd&) {
        // A console that cannot be written (standard error on a full
        // disk) has been told of on standard error; the run is over.
    }
}

const char* usage_text() {
    return "usage: hydran [options] INPUT [REPORT]\n"
           "       hydran            (no arguments: the console dialogue)\n"
           "\n"
           "Analyses the pipe network data file INPUT and writes the report to\n"
           "REPORT (LPT1 for the printer; standard output when omitted). Progress\n"
           "and trial lines go to standard error.\n"
           "\n"
           "options:\n"
           "  --lineplot RESULTS  write the files for LINEPLOT: the results data\n"
           "                      file RESULTS and GEOMETRY in the current folder\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "exit status: 0 completed without data errors; 1 a data error stopped a\n"
           "data set, the run ended on an error or a file could not be opened;\n"
           "2 wrong arguments.\n";
}

const char* version_text() {
    return "HYDRAN VERSION - 3.20 (build " HYDRAN_BUILD_VERSION ")\n";
}

namespace {

enum class ArgsResult { Run, Help, Version, Wrong };

ArgsResult parse_arguments(int argc, const char* const* argv, RunFiles& files) {
    const char* positional[2] = {nullptr, nullptr};
    int positional_count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") return ArgsResult::Help;
        if (arg == "--version") return ArgsResult::Version;
        if (arg == "--lineplot") {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return ArgsResult::Wrong;
            files.lineplot = true;
            files.results = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return ArgsResult::Wrong;
        } else if (arg.empty()) {
            return ArgsResult::Wrong;
        } else {
            if (positional_count == 2) return ArgsResult::Wrong;
            positional[positional_count++] = argv[i];
        }
    }
    if (positional_count == 0) return ArgsResult::Wrong;
    files.input = positional[0];
    if (positional_count == 2) files.report = positional[1];
    return ArgsResult::Run;
}

}  // namespace

int run_program(Units& io, int argc, const char* const* argv) {
    if (argc <= 1) {
        DialogueAnswers answers;
        try {
            if (!run_dialogue(io, answers)) return 1;
        } catch (const RunEnd&) {
            // The console cannot be written: said on standard error.
            return 1;
        }
        return run_analysis(io, files_from_answers(answers));
    }
    RunFiles files;
    switch (parse_arguments(argc, argv, files)) {
        case ArgsResult::Help:
            std::fputs(usage_text(), stdout);
            return 0;
        case ArgsResult::Version:
            std::fputs(version_text(), stdout);
            return 0;
        case ArgsResult::Wrong:
            std::fputs(usage_text(), stderr);
            return 2;
        case ArgsResult::Run:
            break;
    }
    // The console lines go to standard error so that the report can be piped.
    io.set_console(stdin, stderr);
    return run_analysis(io, files);
}

}  // namespace hydran
