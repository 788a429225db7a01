// A run of card images held in memory: the program's own run sequence on
// the first data set of a text, with the report collected in memory and
// no file opened, no signal handler installed and nothing global touched,
// so that runs in several threads at once do not meet. The library and
// the converter's checks run networks this way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "network/model.h"
#include "records/record.h"
#include "solver/solver.h"

namespace hydran {

struct CardRunOptions {
    // Called before the first record is read (the model's reading rules).
    std::function<void(Model&)> before_input;
    // Called after the last input record, before the topology (changes to
    // the data set made in memory).
    std::function<void(Model&)> after_input;
    // Called after the report of every solution (Model::solution_watch).
    std::function<void(const Model&)> solution_watch;
    // Called with every record written to the report.
    std::function<void(std::string_view)> report_watch;
    // Keep the report's text in CardRunEnd::report.
    bool keep_report = false;
    // The records of the report and the console to make (unit, layout;
    // FileUnits::select_records); empty: all of them. A run that selects
    // sees only those records in its report watch, its messages and its
    // last line: one that keeps neither report nor console, and reads
    // nothing of a run but its solutions and a few of its records.
    std::function<bool(int unit, const char* layout)> record_selection;
    // End the run after the first solution (its report written).
    bool first_solution_only = false;
    // Stop before the first solution and hand the model over, ready for
    // the trials (CardRunEnd::model and ::work).
    bool prepare_only = false;
    // Stop after the input records and hand the model over as they left
    // it (CardRunEnd::model): a check of what the records say.
    bool input_only = false;
    // Work limit in pipe-trials (Model::trial_work_left); negative: none.
    int64_t trial_work_limit = -1;
};

struct CardRunEnd {
    RunEnd::Kind kind = RunEnd::Completion;
    // A message stopped the analysis (RunEnd::analysis_stopped).
    bool analysis_stopped = false;
    // The data set had a data error or asked for a check only (its
    // analysis was passed over).
    bool data_error = false;
    // The text holds no data set (a first control record of no pipes).
    bool no_data_set = false;
    // Every message of the report (report_messages.h), in order, as text.
    std::vector<std::string> messages;
    // The console lines of the run (the file layer's faults among them).
    std::string console;
    std::string report;  // when kept
    // The last record of the report that is not blank, trimmed (kept or not).
    std::string last_line;
    // Records of the input read (of a run stopped after its input: the
    // records of the data set through its first simulation record).
    long input_records = 0;
    SolverTally tally;
    std::unique_ptr<Model> model;  // prepare_only, input_only
    std::unique_ptr<SolverWork, void (*)(SolverWork*)> work{nullptr, nullptr};
    // Whether the analysis reached its end as the data asked.
    bool good() const { return kind == RunEnd::Completion && !analysis_stopped && !data_error && !no_data_set; }
    // The messages joined by new lines (the console's when there are none).
    std::string failure_text() const;
    // The report's last line that is not blank, trimmed (the report kept
    // or not).
    const std::string& last_report_line() const { return last_line; }
};

// Runs the first data set of `text`; `name` names the input in messages.
CardRunEnd run_card_images(std::string_view text, const std::string& name, const CardRunOptions& options);

// Runs a data set already read (`read`: a copy of the model as its input
// records left it, CardRunOptions::input_only) as run_card_images would run
// it from there: its after_input changes, topology and analysis, with the
// same report records and watches, without reading the cards again. The
// records past the first simulation record are not at hand: a run that
// reads them (a change set, an extended period) ends with a fault of the
// input unit. The report holds no data echo (that comes from reading).
CardRunEnd run_read_data_set(const Model& read, const CardRunOptions& options);

// Runs the analysis of a data set ready for it as run_card_images would
// run it from there, with the same report records and watches, without
// reading its input records or finding its topology again. `prepared`:
// the model as CardRunOptions::prepare_only hands it over, its changes
// made (the run takes it); `later_records`: the card images after its
// input records (the change sets of its simulations), read as the
// analysis reaches them; `records_before`: how many records of the cards
// came before those, so that they are numbered as in the cards, named
// `name`.
CardRunEnd run_prepared_data_set(std::unique_ptr<Model> prepared, std::string_view later_records, long records_before,
                                 const std::string& name, const CardRunOptions& options);

}  // namespace hydran
