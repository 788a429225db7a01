// Junction numbering, the pipe lists of the junctions, the junction records
// with the geometric verification, and the junction table of the summary.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "network/card_layouts.h"
#include "network/geometry.h"
#include "network/input.h"
#include "network/input_checks.h"

namespace hydran {

namespace {

// Junctions in increasing node number.
void number_nodes(Model& m, FileUnits& io) {
    int count = 0;
    const int highest = m.NodePresent.capacity();
    for (int n = 1; n <= highest; ++n)
        if (m.NodePresent[n] != 0) ++count;
    m.size_junction_tables(count);
    count = 0;
    for (int n = 1; n <= highest; ++n) {
        if (m.NodePresent[n] == 0) continue;
        ++count;
        m.JunctionTable.number[count] = n;
        m.NodeNumberMap[n] = count;
        m.highest_node_number = n;
    }
    if (count != m.junction_count)
        io.write(UNIT_REPORT,
                 "(/' THE NUMBER OF JUNCTION NODES =',I4,' WHICH DOES NOT AGREE WITH INPUT DATA')",
                 {count});
    m.junction_count = count;
}

// A PRV whose line is no pipe of the data set has nothing to act on.
void check_prv_lines(Model& m, FileUnits& io) {
    for (int k = 1; k <= m.prv_count; ++k) {
        int line = m.PrvTable.line[k];
        if (pipe_index_of(m, line) != 0) continue;
        io.write(UNIT_REPORT,
                 "(/' *** THE PRV AT JUNCTION',I5,' IS ON LINE',I5,' WHICH IS NOT IN THE PIPE DATA ***')",
                 {m.PrvTable.junction[k], line});
        m.stop_flag = 1;
    }
}

// The pipes of every junction into IncidenceList, junction after junction,
// each run in increasing pipe index: +i at node1 of pipe i, -i at node2.
// first_link first counts the pipes of each junction, then holds the row
// starts.
void build_junction_lists(Model& m) {
    auto& p = m.PipeTable;
    auto& first = m.JunctionTable.first_link;
    for (int i = 1; i <= m.pipe_count; ++i) {
        int j1 = junction_index_of(m, p.node1[i]);
        int j2 = junction_index_of(m, p.node2[i]);
        if (j1 != 0) ++first[j1];
        if (j2 != 0) ++first[j2];
    }
    int total = 0;
    for (int j = 1; j <= m.junction_count; ++j) total += first[j];
    // The junction rows, with room for the loop rows that follow them.
    m.size_equation_entries(total);
    int start = 1;
    for (int j = 1; j <= m.junction_count; ++j) {
        int c = first[j];
        first[j] = start;
        start += c;
    }
    first[m.junction_count + 1] = start;
    // Fill, using the next free position of each run.
    std::vector<int32_t> next(static_cast<std::size_t>(m.junction_count) + 1);
    for (int j = 1; j <= m.junction_count; ++j) next[static_cast<std::size_t>(j)] = first[j];
    for (int i = 1; i <= m.pipe_count; ++i) {
        int j1 = junction_index_of(m, p.node1[i]);
        int j2 = junction_index_of(m, p.node2[i]);
        if (j1 != 0) m.IncidenceList[next[static_cast<std::size_t>(j1)]++] = i;
        if (j2 != 0) m.IncidenceList[next[static_cast<std::size_t>(j2)]++] = -i;
        // From now on a PRV line runs from a fixed grade node of the PRV's
        // grade to its second junction.
        if (is_prv_line(m, p.number[i])) p.node1[i] = 0;
    }
    m.incidence_count = total;
}

void convert_pipe_ends(Model& m) {
    auto& p = m.PipeTable;
    for (int i = 1; i <= m.pipe_count; ++i) {
        p.node1[i] = junction_index_of(m, p.node1[i]);
        p.node2[i] = junction_index_of(m, p.node2[i]);
    }
}

int pipes_at(const Model& m, int j) {
    return m.JunctionTable.first_link[j + 1] - m.JunctionTable.first_link[j];
}

// External numbers of the pipes of junction j, in list order.
int pipe_numbers_at(const Model& m, int j, std::vector<int32_t>& out) {
    int c = pipes_at(m, j);
    int s = m.JunctionTable.first_link[j];
    out.clear();
    for (int k = 0; k < c; ++k) {
        int i = m.IncidenceList[s + k];
        out.push_back(m.PipeTable.number[i < 0 ? -i : i]);
    }
    return c;
}

// The connecting pipes of the record against the pipe data, position by
// position; returns false when any position differs.
bool verify_connecting_pipes(const Model& m, FileUnits& io, int j, int number,
                             const std::array<int32_t, 10>& listed) {
    std::vector<int32_t> actual;
    int c = pipe_numbers_at(m, j, actual);
    bool ok = true;
    for (int k = 0; k < 10; ++k) {
        int expected = k < c ? actual[static_cast<std::size_t>(k)] : 0;
        if (listed[static_cast<std::size_t>(k)] == expected) continue;
        io.write(UNIT_REPORT,
                 "(' *** THE DATA INPUT FOR PIPES CONNECTING JUNCTION',I4,' DOES NOT CHECK ***'/)",
                 {number});
        ok = false;
    }
    return ok;
}

// After as many junction records as there are junctions the next record
// must end them. One that names a node is a junction record too many (a
// junction given twice, or a node of no pipe), and the real last record,
// or the option record after it, would be lost without a word.
void report_unended_junction_records(Model& m, FileUnits& io, int number) {
    if (number == 0) return;
    io.write(UNIT_REPORT,
             "(/' *** THE JUNCTION RECORDS SHOULD END HERE, AFTER',I5,' RECORDS, BUT THIS ONE IS FOR NODE',I5,' ***')",
             {m.junction_count, number});
    m.stop_flag = 1;
}

void write_junction_table(const Model& m, FileUnits& io) {
    if (m.echo_level == 0)
        io.write(UNIT_REPORT, "(//' JUNCTION NUMBER   DEMAND     ELEVATION   CONNECTING PIPES' )");
    if (m.echo_level > 0) return;
    std::vector<int32_t> pipes;
    for (int j = 1; j <= m.junction_count; ++j) {
        std::size_t c = static_cast<std::size_t>(pipe_numbers_at(m, j, pipes));
        float stored = m.JunctionTable.demand[j];
        float demand = stored == 0.0f ? 0.0f : -m.flow_factor * stored;
        std::span<const int32_t> all(pipes.data(), c);
        io.write(UNIT_REPORT, "(5X,I5,5X,F11.2,3X,F10.2,4X,8I5)",
                 {static_cast<int>(m.JunctionTable.number[j]), demand,
                  m.JunctionTable.elevation[j], all.first(std::min<std::size_t>(c, 8))});
        // Further pipes go on lines of their own, under the first eight.
        if (c > 8) io.write(UNIT_REPORT, "(43X,8I5)", {all.subspan(8)});
    }
}

}  // namespace

void number_junctions(Model& m, FileUnits& io) {
    number_nodes(m, io);
    check_prv_lines(m, io);
    build_junction_lists(m);
    apply_prv_grades(m);
    convert_pipe_ends(m);
}

void append_to_junction_rows(Model& m, std::vector<std::pair<int32_t, int32_t>> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int nj = m.junction_count;
    auto& first = m.JunctionTable.first_link;
    std::vector<int32_t> rows(std::size_t(m.incidence_count) + entries.size() + 1);
    int at = 1;
    std::size_t next = 0;
    for (int j = 1; j <= nj; ++j) {
        const int start = at;
        for (int e = first[j]; e < first[j + 1]; ++e) rows[std::size_t(at++)] = m.IncidenceList[e];
        for (; next < entries.size() && entries[next].first == j; ++next) rows[std::size_t(at++)] = entries[next].second;
        first[j] = start;
    }
    m.size_equation_entries(at - 1);
    for (int e = 1; e < at; ++e) m.IncidenceList[e] = rows[std::size_t(e)];
    first[nj + 1] = at;
    m.incidence_count = at - 1;
}

void apply_prv_grades(Model& m) {
    for (int k = 1; k <= m.prv_count; ++k) {
        int i = pipe_index_of(m, m.PrvTable.line[k]);
        if (i != 0) m.PipeTable.fixed_grade[i] = m.PrvTable.grade[k];
    }
}

void read_junction_records(Model& m, FileUnits& io) {
    bool verify_failed = false;
    for (int r = 1; r <= m.junction_count + 1; ++r) {
        float demand = 0, elevation = 0;
        int32_t number = 0;
        std::array<int32_t, 10> listed{};
        io.read(UNIT_INPUT, m.layouts().junction,
                {demand, elevation, number, std::span<int32_t>(listed)});
        if (r == m.junction_count + 1) {
            report_unended_junction_records(m, io, number);
            break;
        }
        if (m.layout_code == 1) number = r;
        if (number == 0) break;
        write_geometry_junction(m, io, number, elevation);
        int j = junction_index_of(m, number);
        if (j == 0) {
            io.write(UNIT_REPORT,
                     "(/' *** DATA IS INPUT FOR JUN. NODE',I4,' WHICH IS NOT IN THE PIPE DATA ***')",
                     {number});
            m.stop_flag = 1;
            continue;
        }
        m.JunctionTable.demand[j] = -(demand / m.flow_factor);
        m.JunctionTable.base_demand[j] = m.JunctionTable.demand[j];
        if (m.verify_flag != 0 && !verify_connecting_pipes(m, io, j, number, listed))
            verify_failed = true;
        m.JunctionTable.elevation[j] = elevation;
    }
    if (m.verify_flag != 0 && !verify_failed)
        io.write(UNIT_REPORT, "(/' A SUCCESSFUL GEOMETRIC VERIFICATION HAS BEEN COMPLETED')");
    write_geometry_end(m, io);
    if (verify_failed) m.stop_flag = 1;
    write_junction_table(m, io);
}

}  // namespace hydran
