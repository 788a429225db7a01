// The messages among the records of a report: the lines that say what went
// wrong with the data or the run, told apart from table rows, headings and
// warnings, for the closing lines of a command-line run and for the errors
// and notes of a run in memory.
#pragma once

#include <string>
#include <string_view>

namespace hydran {

// A report record that is a message about the data or the run (not a
// warning, not a table row).
bool is_report_message(std::string_view record);
// Its text without stars and with single blanks.
std::string report_message_text(std::string_view record);
// Runs of blanks made one, trailing blanks dropped.
std::string single_blanks(std::string_view text);

}  // namespace hydran
