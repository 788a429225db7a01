// Checks shared by the input records: counts that size a table, and the
// range of the pipe and node numbers that index the number maps.
#pragma once

#include "network/exits.h"
#include "network/model.h"

namespace hydran {

// A count of records that fills a table: beyond the capacity it takes the
// capacity exit, and a negative count (which names no list at all) ends
// the run the same way, after a line that says so.
void check_count(Units& io, const char* what, int capacity, int value);

// True when `number` can index the number maps (1..MAXNUM-1).
inline bool in_number_range(int number) { return number >= 1 && number < MAXNUM; }

// Internal pipe index of an external pipe number, 0 when there is none.
inline int pipe_index_of(const Model& m, int number) {
    return in_number_range(number) ? m.PipeNumberMap[number] : 0;
}

// Internal junction index of an external node number, 0 when there is none.
inline int junction_index_of(const Model& m, int number) {
    return in_number_range(number) ? m.NodeNumberMap[number] : 0;
}

// True when the pipe with this number holds a PRV.
inline bool is_prv_line(const Model& m, int number) {
    return in_number_range(number) && m.PrvInputMark[number] == 101;
}

}  // namespace hydran
