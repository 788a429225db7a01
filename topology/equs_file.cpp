// The EQUS file: the equation structure of a data set saved by one run and
// taken up by a later run of the same network instead of the loop search.
// Each part starts on a new record of sixteen five-column integers.
#include <cstdlib>
#include <span>
#include <vector>

#include "network/exits.h"
#include "topology/topology.h"
#include "topology/topology_text.h"

namespace hydran {

namespace {

constexpr const char* EQUS_RECORD = "(16I5)";
constexpr const char* EQUS_NAME = "EQUS";

[[noreturn]] void equs_fault(FileUnits& io, const char* layout) {
    io.write(UNIT_REPORT, layout);
    error_exit();
}

[[noreturn]] void equs_does_not_fit(FileUnits& io) {
    equs_fault(io, "(/' *** THE FILE (EQUS) HOLDS VALUES THAT DO NOT FIT THIS DATA SET ***')");
}

// Unit 10 stays connected between uses; every use starts at the beginning
// of the file.
void reopen_for_reading(FileUnits& io) {
    io.close(UNIT_EQUS);
    if (!io.open_input(UNIT_EQUS, EQUS_NAME))
        equs_fault(io, "(/' *** THE FILE (EQUS) CANNOT BE OPENED FOR READING ***')");
}

void reopen_for_writing(FileUnits& io) {
    io.close(UNIT_EQUS);
    if (!io.open_output(UNIT_EQUS, EQUS_NAME))
        equs_fault(io, "(/' *** THE FILE (EQUS) CANNOT BE OPENED FOR WRITING ***')");
}

int pseudo_loop_count(const Model& m) {
    return m.fgn_count_less_one > 0 ? m.fgn_count_less_one : 0;
}

// Every row start lies in the list and follows the previous one (no row is
// empty), and every row holds pipes of the data set in strictly increasing
// index, as the solver requires.
bool rows_fit(const Model& m) {
    const int np = m.pipe_count;
    const auto& start = m.JunctionTable.first_link;
    if (start[1] != 1 || start[np] > m.incidence_count) return false;
    for (int r = 2; r <= np; ++r)
        if (start[r] <= start[r - 1]) return false;
    for (int r = 1; r <= np; ++r) {
        int end = r < np ? start[r + 1] : m.incidence_count + 1;
        int previous = 0;
        for (int e = start[r]; e < end; ++e) {
            int p = std::abs(m.IncidenceList[e]);
            if (p < 1 || p > np || p <= previous) return false;
            previous = p;
        }
    }
    return true;
}

bool pipe_in_data_set(const Model& m, int p) { return p >= 1 && p <= m.pipe_count; }

constexpr const char* EQUS_TOO_LARGE =
    "(/' *** THE EQUATION STRUCTURE HAS VALUES TOO LARGE FOR THE FILE (EQUS) - IT IS NOT WRITTEN ***')";

bool fits_in_five(int v) { return v >= -9999 && v <= FIVE_COLUMN_MAX; }

// Every value of the file: the entry count, the entries, the row starts
// and the pipes of the pseudo-loops.
bool fits_five_columns(const Model& m) {
    if (!fits_in_five(m.incidence_count)) return false;
    for (int e = 1; e <= m.incidence_count; ++e)
        if (!fits_in_five(m.IncidenceList[e])) return false;
    for (int r = 1; r <= m.pipe_count; ++r)
        if (!fits_in_five(m.JunctionTable.first_link[r])) return false;
    return fits_in_five(m.pipe_count);
}

// The junction rows as the pipe input built them, kept while the file is
// read over them.
struct JunctionRows {
    std::vector<int32_t> start, entry;
    int junctions = 0;
    int end = 1;  // one past the last entry of the last junction row

    explicit JunctionRows(const Model& m) : junctions(m.junction_count) {
        const auto& first = m.JunctionTable.first_link;
        start.assign(static_cast<std::size_t>(junctions) + 2, 0);
        for (int j = 1; j <= junctions + 1; ++j) start[static_cast<std::size_t>(j)] = first[j];
        const int list_end = m.IncidenceList.capacity() + 1;
        end = first[junctions + 1] < list_end ? first[junctions + 1] : list_end;
        entry.assign(static_cast<std::size_t>(end > 1 ? end : 1), 0);
        for (int e = 1; e < end; ++e) entry[static_cast<std::size_t>(e)] = m.IncidenceList[e];
    }
    bool same_as_read(const Model& m) const {
        const auto& first = m.JunctionTable.first_link;
        for (int j = 1; j <= junctions + 1; ++j)
            if (first[j] != start[static_cast<std::size_t>(j)]) return false;
        for (int e = 1; e < end; ++e)
            if (m.IncidenceList[e] != entry[static_cast<std::size_t>(e)]) return false;
        return true;
    }
};

// Row r read from the file is a closed path of the data set's pipes: the
// grades of its junctions cancel out of it. A pseudo-loop row k runs from
// the fixed grade node of its root pipe to that of its end pipe (its
// constant is the grade of the one less that of the other); a loop row
// touches no fixed grade node. Each fixed grade pipe has a node of its own.
bool row_is_closed_path(const Model& m, int r, std::vector<int>& balance) {
    const int first = m.JunctionTable.first_link[r], end = m.JunctionTable.first_link[r + 1];
    const int k = r - m.junction_count;
    const bool pseudo_loop = k <= pseudo_loop_count(m);
    bool closed = true;
    for (int e = first; e < end; ++e) {
        const int entry = m.IncidenceList[e];
        const int p = std::abs(entry), s = entry > 0 ? 1 : -1;
        const int a = m.PipeTable.node1[p], b = m.PipeTable.node2[p];
        if (a < 0 || a > m.junction_count || b < 0 || b > m.junction_count) return false;
        // Coefficient of the grade of this pipe's own fixed grade node.
        const int fixed = (a == 0 ? s : 0) - (b == 0 ? s : 0);
        int wanted = 0;
        if (pseudo_loop && p == m.PseudoLoopTable.root_pipe[k]) wanted += 1;
        if (pseudo_loop && p == m.PseudoLoopTable.fgn_pipe[k]) wanted -= 1;
        if (fixed != wanted) closed = false;
        balance[static_cast<std::size_t>(a)] += s;
        balance[static_cast<std::size_t>(b)] -= s;
    }
    for (int e = first; e < end; ++e) {
        const int p = std::abs(m.IncidenceList[e]);
        for (int node : {int(m.PipeTable.node1[p]), int(m.PipeTable.node2[p])}) {
            if (node != 0 && balance[static_cast<std::size_t>(node)] != 0) closed = false;
            balance[static_cast<std::size_t>(node)] = 0;
        }
    }
    // A pseudo-loop row must hold both of its end pipes.
    if (pseudo_loop) {
        bool root = false, fgn = false;
        for (int e = first; e < end; ++e) {
            const int p = std::abs(m.IncidenceList[e]);
            root = root || p == m.PseudoLoopTable.root_pipe[k];
            fgn = fgn || p == m.PseudoLoopTable.fgn_pipe[k];
        }
        closed = closed && root && fgn;
    }
    return closed;
}

// The structure read must be this data set's: its junction rows those the
// pipe input built, every further row a closed path of its pipes.
void check_structure_read(const Model& m, FileUnits& io, const JunctionRows& built) {
    if (!built.same_as_read(m))
        equs_fault(io,
                   "(/' *** THE FILE (EQUS) WAS WRITTEN FOR ANOTHER NETWORK - ITS JUNCTION ROWS DIFFER FROM THE PIPE DATA ***')");
    std::vector<int> balance(static_cast<std::size_t>(m.junction_count) + 1);
    for (int r = m.junction_count + 1; r <= m.pipe_count; ++r) {
        if (row_is_closed_path(m, r, balance)) continue;
        io.write(UNIT_REPORT,
                 "(/' *** THE FILE (EQUS) WAS WRITTEN FOR ANOTHER NETWORK - ITS ROW',I5,' IS NO CLOSED PATH OF THE PIPES ***')",
                 {r});
        error_exit();
    }
}

}  // namespace

// The option record has already announced the reading in the report.
void read_equation_file(Model& m, FileUnits& io) {
    reopen_for_reading(io);
    const JunctionRows built(m);

    int32_t count = 0;
    io.read(UNIT_EQUS, EQUS_RECORD, {count});
    if (count < 1 || m.pipe_count < 1) equs_does_not_fit(io);
    m.size_equation_entries(count);
    m.incidence_count = count;
    io.read(UNIT_EQUS, EQUS_RECORD,
            {std::span<int32_t>(m.IncidenceList.data1(), static_cast<std::size_t>(count))});
    io.read(UNIT_EQUS, EQUS_RECORD,
            {std::span<int32_t>(m.JunctionTable.first_link.data1(),
                                static_cast<std::size_t>(m.pipe_count))});
    if (!rows_fit(m)) equs_does_not_fit(io);

    const int pairs = pseudo_loop_count(m);
    if (pairs > 0) {
        std::vector<int32_t> ends(2 * static_cast<std::size_t>(pairs));
        m.grow(m.PseudoLoopTable.root_pipe, pairs, "PSEUDO-LOOP TABLE");
        m.grow(m.PseudoLoopTable.fgn_pipe, pairs, "PSEUDO-LOOP TABLE");
        io.read(UNIT_EQUS, EQUS_RECORD,
                {std::span<int32_t>(ends.data(), static_cast<std::size_t>(2 * pairs))});
        for (int k = 1; k <= pairs; ++k) {
            int root = ends[static_cast<std::size_t>(2 * k - 2)];
            int end = ends[static_cast<std::size_t>(2 * k - 1)];
            if (!pipe_in_data_set(m, root) || !pipe_in_data_set(m, end)) equs_does_not_fit(io);
            m.PseudoLoopTable.root_pipe[k] = root;
            m.PseudoLoopTable.fgn_pipe[k] = end;
        }
    }
    m.JunctionTable.first_link[m.pipe_count + 1] = m.incidence_count + 1;
    check_structure_read(m, io, built);
    m.equation_count = m.pipe_count;
}

void write_equation_file(Model& m, FileUnits& io) {
    reopen_for_writing(io);
    io.write(UNIT_REPORT, "(/'YOU HAVE SELECTED OPTION *13* TO CREATE (EQUS) FILE '/)");
    // Every value stands in five columns; a structure with a value that
    // does not fit would be written as asterisks that no run can read
    // back, so the file is left empty and the runs search the loops.
    if (!fits_five_columns(m)) {
        io.write(UNIT_REPORT, EQUS_TOO_LARGE);
        return;
    }
    io.write(UNIT_EQUS, EQUS_RECORD, {m.incidence_count});
    io.write(UNIT_EQUS, EQUS_RECORD,
             {std::span<const int32_t>(m.IncidenceList.data1(),
                                       static_cast<std::size_t>(m.incidence_count))});
    io.write(UNIT_EQUS, EQUS_RECORD,
             {std::span<const int32_t>(m.JunctionTable.first_link.data1(),
                                       static_cast<std::size_t>(m.pipe_count))});
    const int pairs = pseudo_loop_count(m);
    if (pairs > 0) {
        std::vector<int32_t> ends(2 * static_cast<std::size_t>(pairs));
        for (int k = 1; k <= pairs; ++k) {
            ends[static_cast<std::size_t>(2 * k - 2)] = m.PseudoLoopTable.root_pipe[k];
            ends[static_cast<std::size_t>(2 * k - 1)] = m.PseudoLoopTable.fgn_pipe[k];
        }
        io.write(UNIT_EQUS, EQUS_RECORD,
                 {std::span<const int32_t>(ends.data(), static_cast<std::size_t>(2 * pairs))});
    }
}

}  // namespace hydran
