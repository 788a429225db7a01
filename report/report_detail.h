// Helpers shared by the report passes: the records of the results data
// file and the guards that keep bad values out of the printed fields.
#pragma once

#include <algorithm>
#include <cmath>

#include "network/model.h"
#include "records/file_units.h"
#include "report/report.h"

namespace hydran::report_detail {

// A value far too wide for any field: the record engine prints asterisks
// for it, which is what a quantity without a finite value should show.
inline constexpr float NO_FINITE_VALUE = 1.0e30f;

// Keeps infinities and NaNs out of the report and the results file.
inline float printable(float v) { return std::isfinite(v) ? v : NO_FINITE_VALUE; }

// Quotient that shows as asterisks instead of dividing by zero.
inline float ratio_or_none(float num, float den) {
    if (den == 0.0f) return NO_FINITE_VALUE;
    return printable(num / den);
}

// Record with one value (junction grade, fixed grade, pump head).
inline void write_results_value(const Model& m, FileUnits& io, float v) {
    if (m.lineplot) io.write(UNIT_RESULTS, RESULTS_VALUE_LAYOUT, {printable(v)});
}

// Record with two values (a pipe).
inline void write_results_pair(const Model& m, FileUnits& io, float v1, float v2) {
    if (m.lineplot) io.write(UNIT_RESULTS, RESULTS_VALUE_LAYOUT, {printable(v1), printable(v2)});
}

// Counts read from the data, clamped to the size of their tables so that
// no pass can step outside them.
// The pipes of the data set: the lines of pressure-driven demands that
// follow them show only as the demands of their junctions.
inline int pipes_in(const Model& m) {
    return std::clamp(m.network_pipe_count(), 0, std::max(m.PipeTable.number.capacity(), 0));
}
inline int junctions_in(const Model& m) {
    return std::clamp(m.junction_count, 0, std::max(m.JunctionTable.number.capacity(), 0));
}
// Entries 1..count of a list, clamped to the list's size.
template <typename T>
int entries_in(const Table<T>& list, int count) {
    return std::clamp(count, 0, std::max(list.capacity(), 0));
}

// Internal junction index of a pipe end, 0 for a fixed grade end or an
// index that names no junction.
inline int junction_end_of(int node, int junctions) { return node > 0 && node <= junctions ? node : 0; }
inline int junction_end(const Model& m, int node) { return junction_end_of(node, junctions_in(m)); }

// Internal index of an external pipe or node number, 0 when none.
inline int pipe_index_of(const Model& m, int number) {
    if (number <= 0 || number > m.PipeNumberMap.capacity()) return 0;
    int p = m.PipeNumberMap[number];
    return p > 0 && p <= pipes_in(m) ? p : 0;
}
inline int junction_index_of(const Model& m, int number) {
    if (number <= 0 || number > m.NodeNumberMap.capacity()) return 0;
    return junction_end(m, m.NodeNumberMap[number]);
}

}  // namespace hydran::report_detail
