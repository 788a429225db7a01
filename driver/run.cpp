#include "driver/run.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "driver/run_summary.h"
#include "network/exits.h"
#include "network/input.h"
#include "records/trim.h"
#include "records/unit_buffer.h"
#include "session/data_set.h"
#include "title/title.h"

namespace hydran {

namespace {

bool is_blank(const char* text, int width) {
    for (int i = 0; i < width; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// A file name as typed: the 14 characters without surrounding blanks.
std::string file_name(const char* text) {
    return std::string(trimmed(std::string_view(text, 14), " "));
}

void set_field(char* field, int width, const char* value) {
    std::memset(field, ' ', static_cast<std::size_t>(width));
    std::memcpy(field, value, std::strlen(value));
}

// One data set, from its control record to the end of its analysis, told
// to the summary of a command-line run. With `read`, its input records
// have been read into `m` already: their report goes first, and the run
// goes on from there.
void run_summarised_data_set(Model& m, FileUnits& io, SolverWork& work, RunSummary* summary, ReadDataSet* read) {
    DataSetSteps steps;
    if (summary) {
        summary->begin_data_set();
        steps.after_control = [summary](const Model& model) {
            summary->set_title(std::string_view(model.title_text, 80));
            if (model.stop_flag != 0) summary->set_check_only();
        };
    }
    if (!read) return run_data_set(m, io, work, steps);
    io.put_report_records(read->report);
    std::string().swap(read->report);
    if (steps.after_control) steps.after_control(m);
    run_read_data_set(m, io, work, steps);
}

}  // namespace

bool run_dialogue(FileUnits& io, DialogueAnswers& a) {
    show_title_screen(io);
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

void run_data_sets(Model& m, FileUnits& io, SolverWork& work, bool& data_error, RunSummary* summary,
                   ReadDataSet* first_read) {
    for (ReadDataSet* read = first_read;; read = nullptr) {
        run_summarised_data_set(m, io, work, summary, read);
        io.flush_output();
        if (m.stop_flag != 0) {
            data_error = true;
            if (summary) summary->set_stopped();
        }
    }
}

namespace {

// Before any output is opened: no output may be the input or another
// output, and on the command line the input must hold a data set, so that
// a slip of the user (names swapped or given twice) destroys nothing.
// Returns 0 when the run may go on, else the exit status.
int check_before_opening(FileUnits& io, const RunFiles& files) {
    if (std::string clash = clashing_run_files(io, files); !clash.empty()) {
        io.console_message(clash);
        return files.command_line ? 2 : 1;
    }
    if (!files.results_folder.empty()) {
        if (std::string why = results_folder_problem(files.results_folder); !why.empty()) {
            io.console_message(" *** HYDRAN CANNOT WRITE THE RESULTS INTO THE FOLDER '" + files.results_folder +
                               "': " + why + ": NO FILE WAS OPENED");
            return 1;
        }
    }
    if (!open_input_file(io, files)) return 1;
    // A data set already read holds one: the input stands past it.
    if (!files.command_line || files.read) return 0;
    bool holds_data_set = false;
    try {
        holds_data_set = input_holds_data_set(io, files.unbounded_records);
    } catch (const RunEnd&) {
        // The file layer has said why its first record cannot be read.
        io.close_all();
        return 1;
    }
    if (holds_data_set) return 0;
    io.console_message("hydran: " + files.input + " holds no data set");
    io.close_all();
    return 1;
}

// Lends the run's block to the output buffers for as long as the run
// lasts; the units outlive the run and keep no pointer into the block.
class BufferMemoryLoan {
public:
    BufferMemoryLoan(FileUnits& io, ZeroedMemory& memory) : io_(io) { io_.use_buffer_memory(&memory); }
    ~BufferMemoryLoan() { io_.use_buffer_memory(nullptr); }
    BufferMemoryLoan(const BufferMemoryLoan&) = delete;
    BufferMemoryLoan& operator=(const BufferMemoryLoan&) = delete;

private:
    FileUnits& io_;
};

}  // namespace

int run_analysis(FileUnits& io, const RunFiles& files) {
    // The model, the solver's work and the output buffers share one block
    // of memory (declared first: it must outlive them all).
    // The block holds everything a run of today's common sizes needs; the
    // tables of larger data sets go on into memory from the system.
    ZeroedMemory tables(sizeof(Model) + model_table_bytes() + solver_work_bytes() +
                        2 * UnitBuffer::CAPACITY);
    BufferMemoryLoan loan(io, tables);
    // A data set already read brings its model, whose tables are on the
    // heap already.
    auto model = files.read ? std::unique_ptr<Model, void (*)(Model*)>(files.read->model.release(),
                                                                       [](Model* m) { delete m; })
                            : make_in<Model>(&tables);
    if (!files.read) model->memory = &tables;
    model->lineplot = files.lineplot;
    model->trial_work_left = files.trial_work_limit;
    model->solution_watch = files.solution_watch;
    model->unbounded_records = files.unbounded_records;
    if (int status = check_before_opening(io, files)) return status;
    if (!open_output_files(io, files)) return 1;
    std::unique_ptr<ResultsCsv> csv;
    // On the command line the last lines on standard error say which data
    // sets were not analysed and why.
    std::unique_ptr<RunSummary> summary;
    if (files.command_line) {
        summary = std::make_unique<RunSummary>(files.report);
        io.watch_report([s = summary.get()](std::string_view r) { s->note_report_record(r); });
    }
    if (!files.results_folder.empty()) {
        csv = std::make_unique<ResultsCsv>(files.results_folder, files.element_id);
        model->solution_watch = [&files, &csv, &summary](const Model& m) {
            if (files.solution_watch) files.solution_watch(m);
            csv->take_solution(m, summary ? summary->data_set_count() : 1);
        };
    }
    auto work = make_solver_work(&tables);
    bool data_error = false;
    RunEnd end{RunEnd::Completion};
    try {
        try {
            run_data_sets(*model, io, *work, data_error, summary.get(), files.read);
        } catch (const MemoryShortage& shortage) {
            write_memory_shortage(io, shortage.bytes, shortage.what);
            error_exit();
        } catch (const std::bad_alloc&) {
            write_memory_shortage_of_unknown_size(io);
            error_exit();
        }
    } catch (const RunEnd& e) {
        end = e;
        // The run can end inside a data set (its last simulation record);
        // a control record of zero pipes ends it between data sets.
        if (model->pipe_count != 0 && model->stop_flag != 0) {
            data_error = true;
            if (summary) summary->set_stopped();
        }
    }
    if (files.tally) *files.tally = solver_tally(*work);
    const bool run_failed = end.kind != RunEnd::Completion || end.analysis_stopped;
    if (summary && run_failed) summary->set_run_ended();
    finish_run(io, end.kind);
    io.watch_report({});
    if (summary)
        for (const std::string& line : summary->lines()) io.console_message(line);
    bool csv_lost = false;
    if (csv) {
        std::string failed;
        csv_lost = !csv->write(failed);
        if (csv_lost) io.console_message(" *** HYDRAN CANNOT WRITE THE RESULTS CSV FILE " + failed);
    }
    // A file that could not be completed (often seen only at its close,
    // when the last buffer goes out) makes the run a failed one, as does a
    // run that ended on a condition that stopped its analysis.
    return (!run_failed && !data_error && !io.output_lost() && !csv_lost) ? 0 : 1;
}

void finish_run(FileUnits& io, RunEnd::Kind end) {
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

}  // namespace hydran
