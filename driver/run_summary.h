// The closing lines of a command-line run on standard error: one line for
// each data set that was not analysed or on which the run ended, with the
// first message the report holds about it, so that a script's log tells
// what went wrong without opening the report.
//
//   hydran: data set 1 (TOWN NETWORK): not analysed: PIPE RECORD 15 HAS AN
//   INVALID PIPE NUMBER (2 more in town.rpt)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hydran {

class RunSummary {
public:
    // `report` names the report in the lines; empty: standard output.
    explicit RunSummary(std::string report);

    // A data set begins with its control record; its messages are those
    // written to the report from then on.
    void begin_data_set();
    // The first title record, once read.
    void set_title(std::string_view title);
    // The control record asks for a check of the data only.
    void set_check_only();
    // Every record written to the report.
    void note_report_record(std::string_view record);
    // The data set's analysis is passed over (stop_flag).
    void set_stopped();
    // The run ended within the current data set on a condition that
    // stopped it (the error exit, a file fault, a stopping message).
    void set_run_ended();

    // How many data sets have begun.
    int data_set_count() const { return int(sets_.size()); }
    // The lines, in the order of the data sets; none for a good run.
    std::vector<std::string> lines() const;

    // A report record that is a message about the data or the run (not a
    // warning, not a table row), and its text without stars and with
    // single blanks.
    static bool is_message(std::string_view record);
    static std::string message_text(std::string_view record);

private:
    struct DataSet {
        int number = 0;
        std::string title;
        std::string first_message;
        int messages = 0;
        bool check_only = false, stopped = false, run_ended = false;
    };
    std::string report_;
    std::vector<DataSet> sets_;
};

}  // namespace hydran
