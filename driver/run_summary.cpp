/*
 * Gathers, for each data set of a run, its title, its message count and how it ended, and turns
 * the failures into closing lines. Records and flags go to the newest entry, so whatever arrives
 * before the first begin_data_set is dropped.
 */
#include "driver/run_summary.h"

#include <utility>

#include "session/report_messages.h"

namespace hydran {

RunSummary::RunSummary(std::string report) : report_(std::move(report)) {}

void RunSummary::begin_data_set() {
    DataSet d;
    // Taken before the push, so numbering starts at 1.
    d.number = int(sets_.size()) + 1;
    sets_.push_back(std::move(d));
}

void RunSummary::set_title(std::string_view title) {
    if (!sets_.empty()) sets_.back().title = single_blanks(title);
}

void RunSummary::set_check_only() {
    if (!sets_.empty()) sets_.back().check_only = true;
}

void RunSummary::set_stopped() {
    if (!sets_.empty()) sets_.back().stopped = true;
}

void RunSummary::set_run_ended() {
    if (!sets_.empty()) sets_.back().run_ended = true;
}

bool RunSummary::is_message(std::string_view record) { return is_report_message(record); }

std::string RunSummary::message_text(std::string_view record) { return report_message_text(record); }

void RunSummary::note_report_record(std::string_view record) {
    if (sets_.empty() || !is_message(record)) return;
    DataSet& d = sets_.back();
    // The old count is tested: only the first message keeps its text, later ones just add to the
    // count.
    if (d.messages++ == 0) d.first_message = message_text(record);
}

std::vector<std::string> RunSummary::lines() const {
    std::vector<std::string> out;
    const std::string where = report_.empty() ? "the report" : report_;
    for (const DataSet& d : sets_) {
        // Messages alone give no line; one of the two flags must be set.
        if (!d.stopped && !d.run_ended) continue;
        std::string line = "hydran: data set " + std::to_string(d.number);
        if (!d.title.empty()) line += " (" + d.title + ")";
        // With both flags set, the stopped wording wins.
        line += d.stopped ? ": not analysed: " : ": run ended: ";
        if (d.messages > 0) {
            line += d.first_message;
            // Three messages print the first and "(2 more in ...)".
            if (d.messages > 1)
                line += " (" + std::to_string(d.messages - 1) + " more in " + where + ")";
        } else if (d.stopped && d.check_only) {
            // Reached only without messages, so a reported error takes precedence over the
            // check-only reason.
            line += "the control record asks for a check of the data only";
        } else {
            line += "see the messages above";
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace hydran
