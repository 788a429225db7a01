// Run control: the start-up dialogue, the run sequence over the data sets
// of the input file, and the two ends of a run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "driver/results_csv.h"
#include "network/model.h"
#include "records/file_units.h"
#include "session/data_set.h"
#include "solver/solver.h"

namespace hydran {

class RunSummary;

// The answers of the start-up dialogue, blank-padded as typed.
struct DialogueAnswers {
    char input_file_name[14];
    char report_file_name[14];
    char lineplot_answer[4];
    char results_file_name[14];
};

// The dialogue of a console run (title screen and the four prompts).
// Returns false when no input file was named (the run ends at once).
bool run_dialogue(FileUnits& io, DialogueAnswers& answers);

// The files of a run, as named in the dialogue or on the command line.
// An empty report name sends the report to standard output (command line
// only; the dialogue turns an empty answer into LPT1).
struct RunFiles {
    std::string input, report, results;
    // The geometry file for LINEPLOT: `GEOMETRY` in the current folder for
    // the dialogue; on the command line the results data file's name with
    // the extension .geo, so that each run's pair stays together.
    std::string geometry = "GEOMETRY";
    bool lineplot = false;
    // Filled at the end of the run when given.
    SolverTally* tally = nullptr;
    // Work limit of the run in pipe-trials (Model::trial_work_left);
    // negative: none. Set by the fuzz target only.
    int64_t trial_work_limit = -1;
    // Given to the model (Model::solution_watch): called after the report
    // of every solution of the run.
    std::function<void(const Model&)> solution_watch;
    // --results DIR: the results of every solution as CSV files in DIR,
    // with the INP ids of `element_id` where it knows them.
    std::string results_folder;
    ElementIdOf element_id;
    // Named on the command line: an existing report is replaced only when
    // the input holds a data set, files that clash are wrong arguments, and
    // the run ends with a summary of what went wrong on standard error.
    bool command_line = false;
    // The input holds the records an import hands to the run
    // (Model::unbounded_records), not a card set.
    bool unbounded_records = false;
    // The records of an import held in memory, read in place of the file
    // named `input` (which then names them in messages); empty: none.
    std::string_view input_text;
    // The first data set of the records already read (the import's check
    // of them): the run takes its model and report, and input_text holds
    // the records after it. Null: the run reads the whole input.
    ReadDataSet* read = nullptr;
};
RunFiles files_from_answers(const DialogueAnswers& answers);

// Empty when no output of the run is the input file or another output;
// else the console message that says which. Files are compared as files
// (device and inode), so that links and other spellings are caught.
std::string clashing_run_files(const FileUnits& io, const RunFiles& files);

// Opens units 5, 8, 6 and 9 in this order. On failure writes a console
// message naming the file, closes what was opened and returns false; no
// output is replaced (and none made) unless all of them can be opened.
bool open_run_files(FileUnits& io, const RunFiles& files);
bool open_input_file(FileUnits& io, const RunFiles& files);
bool open_output_files(FileUnits& io, const RunFiles& files);

// Whether the input's first control record opens a data set (a pipe count
// other than zero), read ahead so that the run reads it again. False at
// the end of the file; a record that cannot be read ends the run (RunEnd).
bool input_holds_data_set(FileUnits& io, bool unbounded_records = false);

// The run sequence over every data set of the input file. Leaves only
// through RunEnd (the completion exit, the error exit or a file fault).
// `data_error` is set when a data error stopped the analysis of a data set;
// `summary`, when given, follows the data sets for the closing lines.
// With `first_read`, the first data set's input records have been read
// into `m` already (its report put into the report first).
[[noreturn]] void run_data_sets(Model& m, FileUnits& io, SolverWork& work, bool& data_error,
                                RunSummary* summary = nullptr, ReadDataSet* first_read = nullptr);

// The completion exit: writes the error line first for the error exit,
// closes every unit and writes the completion message to the console.
void finish_run(FileUnits& io, RunEnd::Kind end);

// From the files to the end: checks and opening, run sequence and
// termination. Returns the exit status (0: completed without a data error;
// 1 a data error, an analysis stopped, a run ended on an error or a file
// fault; 2 clashing files named on the command line).
int run_analysis(FileUnits& io, const RunFiles& files);

// The whole program with its command line: no arguments runs the console
// dialogue; otherwise the arguments answer it (see usage_text).
// What is wrong with the arguments of a command line (as run_program would
// say it), empty when nothing: asked before an INP input is imported, so
// that a wrong argument writes nothing.
std::string wrong_arguments(int argc, const char* const* argv);

// `ids_of_input`, when given, tells the INP ids of the elements of a run
// of INPUT (for --results).
using IdsOfInput = std::function<ElementIdOf(const std::string& input)>;
// The records an import made of INPUT, handed to the run in memory.
struct ImportedRecords {
    std::string_view text;
    bool unbounded = false;  // RunFiles::unbounded_records
    ReadDataSet* read = nullptr;  // RunFiles::read
};
int run_program(FileUnits& io, int argc, const char* const* argv, const IdsOfInput& ids_of_input = {},
                const ImportedRecords* imported = nullptr);

// The geometry file that goes with the results data file `results` on the
// command line: beside it, its extension replaced by .geo (out/t.res ->
// out/t.geo; a name without an extension gains one).
std::string geometry_file_beside(const std::string& results);

const char* usage_text();
const char* version_text();

}  // namespace hydran
