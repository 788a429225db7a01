// Junction grades, pressures, the junction table and the tables of the
// highest and lowest pressures of one solution.
#include <algorithm>

#include "network/demand_lines.h"
#include "report/report.h"
#include "report/report_detail.h"

namespace hydran {

using namespace report_detail;

namespace {

constexpr const char* JUNCTION_ROW_LAYOUT = "(5X,I5,6X,4F12.2)";

// Junctions whose grade is known, spreading outward sweep by sweep. Each
// junction enters a list at most once, so the lists never hold more than
// the junctions of the data set.
struct GradeSpread {
    Table<int32_t>& GradeFrontier;
    Table<int32_t>& NextGradeFrontier;
    Table<int32_t>& reached;
    int frontier_count = 0, next_count = 0;

    GradeSpread(Model& m, int junctions)
        : GradeFrontier(m.report_work.grade_frontier),
          NextGradeFrontier(m.report_work.next_grade_frontier),
          reached(m.report_work.grade_reached) {
        m.grow(GradeFrontier, junctions, "REPORT WORK TABLES");
        m.grow(NextGradeFrontier, junctions, "REPORT WORK TABLES");
        reached.reset(junctions, m.memory);
    }
};

void seed_fixed_grade_junctions(Model& m, GradeSpread& s) {
    PipeTableT& pt = m.PipeTable;
    int fgns = entries_in(m.FgnTable.pipe, m.fgn_count);
    for (int k = 1; k <= fgns; ++k) {
        int j = junction_index_of(m, m.FgnTable.junction[k]);
        int p = m.FgnTable.pipe[k];
        if (j == 0 || p <= 0 || p > pipes_in(m)) continue;
        // When two fixed grade pipes meet at one junction, the later decides.
        if (pt.node1[p] == 0)
            m.JunctionTable.grade[j] = pt.fixed_grade[p] - pt.head_drop[p];
        else
            m.JunctionTable.grade[j] = pt.fixed_grade[p] + pt.head_drop[p];
        if (s.reached[j]) continue;
        s.reached[j] = 1;
        s.GradeFrontier[++s.frontier_count] = j;
    }
}

void reach(Model& m, GradeSpread& s, int j, float grade) {
    m.JunctionTable.grade[j] = grade;
    s.reached[j] = 1;
    s.NextGradeFrontier[++s.next_count] = j;
}

// One sweep: every pipe at a frontier junction carries the grade to its
// other end, open or closed. A pipe whose other end is a fixed grade node
// (a PRV line seen from upstream, whose first end is cleared) is passed
// over, so no grade crosses a PRV against its direction.
void sweep_once(Model& m, GradeSpread& s) {
    const PipeTableT& pt = m.PipeTable;
    Table<float>& grade = m.JunctionTable.grade;
    // The counts stay as they are while the grades are written: taken once
    // rather than for every pipe at every frontier junction.
    const int np = pipes_in(m), nj = junctions_in(m);
    s.next_count = 0;
    for (int f = 1; f <= s.frontier_count; ++f) {
        int j = s.GradeFrontier[f];
        int first = std::max<int>(m.JunctionTable.first_link[j], 1);
        int end = std::min<int>(m.JunctionTable.first_link[j + 1], m.IncidenceList.capacity() + 1);
        for (int e = first; e < end; ++e) {
            int p = std::abs(int(m.IncidenceList[e]));
            if (p == 0 || p > np) continue;
            int a = junction_end_of(pt.node1[p], nj);
            int b = junction_end_of(pt.node2[p], nj);
            if (a == 0 || b == 0) continue;
            if (a == j && !s.reached[b]) reach(m, s, b, grade[j] - pt.head_drop[p]);
            else if (b == j && !s.reached[a]) reach(m, s, a, grade[j] + pt.head_drop[p]);
        }
    }
}

bool is_selected_junction(const Model& m, int number) {
    int n = entries_in(m.SelectedJunctionList, m.selected_junction_count);
    for (int k = 1; k <= n; ++k)
        if (m.SelectedJunctionList[k] == number) return true;
    return false;
}

}  // namespace

void compute_grades(Model& m) {
    int nj = junctions_in(m);
    for (int j = 1; j <= nj; ++j) m.JunctionTable.grade[j] = 0.0f;
    GradeSpread s(m, nj);
    seed_fixed_grade_junctions(m, s);
    while (s.frontier_count > 0) {
        sweep_once(m, s);
        s.GradeFrontier.swap(s.NextGradeFrontier);
        s.frontier_count = s.next_count;
    }
}

float pressure_of(const Model& m, int j) {
    float h = (m.JunctionTable.grade[j] - m.JunctionTable.elevation[j]) * m.specific_gravity;
    if (m.unit_code == 3) return printable(h * 0.1f);     // kg/cm2
    return printable(h * 62.4f / 144.0f);                  // psig
}

float shown_demand_of(const Model& m, int j) {
    const float demand = delivered_demand(m, j);
    return demand == 0.0f || left_out(m, j) ? 0.0f : printable(-m.flow_factor * demand);
}

// A junction left out of the solution, cut off by closed lines: no demand
// supplied, no grade, no pressure.
bool left_out(const Model& m, int j) { return m.topo.cut_off_count > 0 && m.topo.cut_off[j] == 1; }

namespace {

void report_left_out_junction(Model& m, FileUnits& io, int j, bool printed) {
    JunctionTableT& jt = m.JunctionTable;
    jt.grade[j] = 0.0f;
    jt.pressure[j] = 0.0f;
    write_results_value(m, io, 0.0f);
    if (printed) io.write(UNIT_REPORT, JUNCTION_ROW_LAYOUT, {int(jt.number[j]), 0.0f});
}

void report_one_junction(Model& m, FileUnits& io, int j) {
    JunctionTableT& jt = m.JunctionTable;
    bool printed = m.output_selection == 0 || is_selected_junction(m, jt.number[j]);
    if (left_out(m, j)) {
        report_left_out_junction(m, io, j, printed);
        return;
    }
    float p = pressure_of(m, j);
    jt.pressure[j] = jt.elevation[j] == 0.0f ? 0.0f : p;
    float shown_demand = shown_demand_of(m, j);
    m.net_system_demand += shown_demand;
    write_results_value(m, io, jt.grade[j]);
    if (!printed) return;
    float grade = printable(jt.grade[j]);
    if (jt.elevation[j] == 0.0f)
        io.write(UNIT_REPORT, JUNCTION_ROW_LAYOUT, {int(jt.number[j]), shown_demand, grade});
    else
        io.write(UNIT_REPORT, JUNCTION_ROW_LAYOUT,
                 {int(jt.number[j]), shown_demand, grade, printable(jt.elevation[j]), p});
}

void write_fixed_grades_and_pump_heads(const Model& m, FileUnits& io) {
    int nf = entries_in(m.FixedGradeResultList, m.fixed_grade_result_count);
    for (int k = 1; k <= nf; ++k) write_results_value(m, io, m.FixedGradeResultList[k]);
    int np = entries_in(m.PumpHeadResultList, m.pump_head_result_count);
    for (int k = 1; k <= np; ++k) write_results_value(m, io, m.PumpHeadResultList[k]);
}

void write_extreme_row(const Model& m, FileUnits& io, int j, float pressure) {
    const JunctionTableT& jt = m.JunctionTable;
    io.write(UNIT_REPORT, JUNCTION_ROW_LAYOUT,
             {int(jt.number[j]), printable(-m.flow_factor * jt.demand[j]), printable(jt.grade[j]),
              printable(jt.elevation[j]), pressure});
}

// Pass k finds the k-th highest and k-th lowest non-zero pressure; a
// found junction's pressure is zeroed to take it out of later passes. A
// pass that finds nothing (more passes than junctions) prints nothing.
void report_pressure_extremes(Model& m, FileUnits& io) {
    if (m.extreme_count <= 0) return;
    Table<float>& pressure = m.JunctionTable.pressure;
    int nj = junctions_in(m);
    // A pass finds at most one junction that no earlier pass found.
    int passes = std::min(m.extreme_count, nj);
    Table<int32_t>& min_junction = m.report_work.min_junction;
    Table<float>& min_pressure = m.report_work.min_pressure;
    m.grow(min_junction, passes, "REPORT WORK TABLES");
    m.grow(min_pressure, passes, "REPORT WORK TABLES");
    int min_count = 0;
    io.write(UNIT_REPORT, "(/'                      MAXIMUM PRESSURES')");
    for (int k = 1; k <= passes; ++k) {
        float hi = -100000.0f, lo = 10000.0f;
        int jmax = 0, jmin = 0;
        for (int j = 1; j <= nj; ++j) {
            if (pressure[j] == 0.0f) continue;
            if (pressure[j] > hi) { jmax = j; hi = pressure[j]; }
            if (pressure[j] < lo) { jmin = j; lo = pressure[j]; }
        }
        if (jmin != 0) {
            min_junction[++min_count] = jmin;
            min_pressure[min_count] = lo;
        }
        if (jmax != 0) write_extreme_row(m, io, jmax, hi);
        pressure[jmax] = 0.0f;  // element 0 is unused, so a pass without a find is harmless
        pressure[jmin] = 0.0f;
    }
    io.write(UNIT_REPORT, "(/'                      MINIMUM PRESSURES')");
    for (int k = 1; k <= min_count; ++k) write_extreme_row(m, io, min_junction[k], min_pressure[k]);
}

}  // namespace

void report_junction_results(Model& m, FileUnits& io) {
    compute_grades(m);
    m.net_system_demand = 0.0f;
    io.write(UNIT_REPORT, "(//'  JUNCTION NUMBER     DEMAND    GRADE LINE   ELEVATION   PRESSURE ')");
    int nj = junctions_in(m);
    for (int j = 1; j <= nj; ++j) report_one_junction(m, io, j);
    write_fixed_grades_and_pump_heads(m, io);
    report_pressure_extremes(m, io);
}

}  // namespace hydran
