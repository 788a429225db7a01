// The two run-ending exits, and the capacity guard that leads to the
// error exit. Both unwind to main, which closes the files.
#pragma once

#include "records/file_units.h"

namespace hydran {

// The report line of the error exit.
inline constexpr const char* ERROR_EXIT_LAYOUT =
    "(/' *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***')";

[[noreturn]] inline void completion_exit() { throw RunEnd{RunEnd::Completion}; }
// The completion exit after a message that stops the analysis (all pipes
// at a junction closed, equations that cannot be solved): the run ends as
// on completion, with the status of a failed run.
[[noreturn]] inline void completion_exit_after_stop() {
    throw RunEnd{RunEnd::Completion, true};
}
// main writes the error line to the report, then completes.
[[noreturn]] inline void error_exit() { throw RunEnd{RunEnd::Error}; }

// A data set that goes beyond a table's capacity: a report line naming
// the capacity and the value, then the error exit. `what` is upper case,
// for example "PIPES" or "PUMPS".
[[noreturn]] void capacity_exit(FileUnits& io, const char* what, int capacity, int value);

// The report line for a data set whose tables do not fit the memory the
// system gives; the run then ends by the error exit.
void write_memory_shortage(FileUnits& io, std::size_t bytes, const char* what);
// The same for memory that ran out outside the tables, where the size
// asked for is not known: the line names no tables and claims no size.
void write_memory_shortage_of_unknown_size(FileUnits& io);

// Throws the capacity exit when value > capacity.
inline void check_capacity(FileUnits& io, const char* what, int capacity, int value) {
    if (value > capacity) capacity_exit(io, what, capacity, value);
}

}  // namespace hydran
