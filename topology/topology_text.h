// Report and console lines shared by the connectivity checks and the loop
// search.
#pragma once

#include "network/model.h"
#include "records/record.h"

namespace hydran::topo_text {

inline constexpr const char* TERMINATION =
    "(//' TERMINATION DUE EITHER TO THE DETECTION OF AN ERROR OR USER INSTRUCTIONS'//)";
inline constexpr const char* DISCONNECTED =
    "(/' *** SYSTEM IS DISCONNECTED - THE FOLLOWING NODES DO NOT CONNECT NODE #1 ***')";
inline constexpr const char* NODE_LIST = "(12I6)";

// The other end of pipe p seen from junction `from` (0 for a fixed grade
// end), or -1 when that end is no junction index of the data set.
inline int other_end(const Model& m, int p, int from) {
    int other = m.PipeTable.node1[p] + m.PipeTable.node2[p] - from;
    if (other < 0 || other > m.junction_count) return -1;
    return other;
}

// The pipe index of an equation entry, or 0 when it is none of the data
// set's pipes (only a foreign EQUS file can hold such an entry).
inline int entry_pipe(const Model& m, int entry) {
    int p = entry < 0 ? -entry : entry;
    return (p >= 1 && p <= m.pipe_count && p <= m.PipeTable.number.capacity()) ? p : 0;
}

// Row r of the equation structure: entries first_link[r] ..
// first_link[r+1]-1, clipped to the list so that a damaged row start can
// never lead outside it.
inline int row_begin(const Model& m, int row) {
    int b = m.JunctionTable.first_link[row];
    return b < 1 ? 1 : b;
}
inline int row_end(const Model& m, int row) {
    int e = m.JunctionTable.first_link[row + 1];
    const int end = m.IncidenceList.capacity() + 1;
    return e > end ? end : e;
}

}  // namespace hydran::topo_text
