#include "driver/run.h"

#include <cstring>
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

    bool searched = false;
    if (check_structure(m, io) && m.equation_file_mode != 2) {
        build_equation_structure(m, io);
        searched = true;
    }
    finish_topology(m, io, searched);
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

bool open_run_files(Units& io, const DialogueAnswers& a, Model& m) {
    m.lineplot = std::memcmp(a.lineplot_answer, "Y   ", 4) == 0;
    std::string input = file_name(a.input_file_name);
    if (!open_or_say(io, io.open_input(UNIT_INPUT, input), "INPUT DATA FILE", input))
        return false;
    if (m.lineplot) {
        std::string results = file_name(a.results_file_name);
        if (results.empty()) {
            io.console_message(" *** HYDRAN CANNOT OPEN THE RESULTS DATA FILE: NO NAME WAS GIVEN");
            io.close_all();
            return false;
        }
        if (!open_or_say(io, io.open_output(UNIT_RESULTS, results), "RESULTS DATA FILE", results))
            return false;
    }
    std::string report = file_name(a.report_file_name);
    if (!open_or_say(io, io.open_output(UNIT_REPORT, report), "REPORT FILE", report))
        return false;
    if (m.lineplot &&
        !open_or_say(io, io.open_output(UNIT_GEOMETRY, "GEOMETRY"), "GEOMETRY FILE", "GEOMETRY"))
        return false;
    return true;
}

void ravarar(Model& m, Units& io, SolverWork& work, bool& data_error) {
    for (;;) {
        run_data_set(m, io, work);
        if (m.stop_flag != 0) data_error = true;
    }
}

int run_program(Units& io) {
    DialogueAnswers answers;
    if (!run_dialogue(io, answers)) return 1;
    auto model = std::make_unique<Model>();
    if (!open_run_files(io, answers, *model)) return 1;
    auto work = make_solver_work();
    bool data_error = false;
    RunEnd::Kind end = RunEnd::Completion;
    try {
        ravarar(*model, io, *work, data_error);
    } catch (const RunEnd& e) {
        end = e.kind;
    }
    finish_run(io, end);
    return (end == RunEnd::Completion && !data_error) ? 0 : 1;
}

void finish_run(Units& io, RunEnd::Kind end) {
    if (end == RunEnd::Error) {
        try {
            io.write(UNIT_REPORT, ERROR_EXIT_LAYOUT);
        } catch (const RunEnd&) {
            // The file layer has said why the report cannot be written.
        }
    }
    io.close_all();
    io.write(UNIT_CONSOLE, "(' ***** HYDRAN COMPLETED *****')");
}

}  // namespace hydran
