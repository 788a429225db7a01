// Checks shared by the input records: counts that size a table, and the
// range of the pipe and node numbers that index the number maps.
#pragma once

#include "network/exits.h"
#include "network/model.h"

namespace hydran {

// A count of records that fills a table: beyond the capacity it takes the
// capacity exit, and a negative count (which names no list at all) ends
// the run the same way, after a line that says so.
void check_count(FileUnits& io, const char* what, int capacity, int value);

// True when `number` is a pipe or node number the format allows
// (1 to the highest its records hold); the number maps grow to the highest number met.
inline bool in_number_range(const Model& m, int number) { return number >= 1 && number <= m.field_max(); }

// Entry `number` of a number map, 0 for a number the data set never named.
inline int map_entry(const Table<int32_t>& map, int number) {
    return number >= 1 && number <= map.capacity() ? map[number] : 0;
}

// Internal pipe index of an external pipe number, 0 when there is none.
inline int pipe_index_of(const Model& m, int number) { return map_entry(m.PipeNumberMap, number); }

// Internal junction index of an external node number, 0 when there is none.
inline int junction_index_of(const Model& m, int number) {
    return map_entry(m.NodeNumberMap, number);
}

// True when the pipe with this number holds a PRV.
inline bool is_prv_line(const Model& m, int number) {
    return map_entry(m.PrvInputMark, number) == 101;
}

}  // namespace hydran
