// The closing lines of the report of one solution: PRV messages, the net
// system demand, the flows at the fixed grade nodes, and the pressure
// switches that act on the grades just reported.
#include <algorithm>

#include "network/valve_laws.h"
#include "report/report.h"
#include "report/report_detail.h"

namespace hydran {

using namespace report_detail;

namespace {

// Lines that hold a PRV: the summary of fixed grade nodes leaves them out.
using PrvLineMark = Table<int32_t>;

void report_prv_messages(const Model& m, FileUnits& io, PrvLineMark& marks) {
    int n = entries_in(m.PrvTable.line, m.prv_count);
    for (int k = 1; k <= n; ++k) {
        int line = m.PrvTable.line[k];
        int p = pipe_index_of(m, line);
        if (p == 0) continue;
        marks[p] = 1;
        if (m.PipeTable.flow[p] < 0.0f)
            io.write(UNIT_REPORT, "('  THERE IS FLOW REVERSAL THROUGH THE PRV IN LINE',I4 )", {line});
        if (prv_cannot_maintain(m, k))
            io.write(UNIT_REPORT,
                     "('  THE SYSTEM CAN NOT MAINTAIN THE PRESSURE SET FOR THE PRV IN LINE',I4)",
                     {line});
    }
}

// A PSV holds the grade upstream of it whenever it passes flow; where the
// grade it feeds is above its setting, the valve would stand fully open.
void report_psv_messages(const Model& m, FileUnits& io) {
    for (int k = 1; k <= m.valve_count; ++k) {
        const int p = m.ValveTable.pipe[k], j = m.ValveTable.fed_junction[k];
        if (p == 0 || m.ValveTable.kind[k] != VALVE_PSV || m.PipeTable.closed[p] != 0 || j < 1 || j > junctions_in(m))
            continue;
        if (m.JunctionTable.grade[j] > m.ValveTable.setting[k])
            io.write(UNIT_REPORT,
                     "('  THE GRADE BEYOND THE PSV IN LINE',I4,' IS ABOVE ITS SETTING - THE VALVE WOULD STAND FULLY OPEN')",
                     {int(m.PipeTable.number[p])});
    }
}

// An FCV open at the end of the trials passes less than its setting (the
// grades cannot drive more through the open valve), or more, where it
// alone feeds a part of the system, whose demands decide its flow.
void report_fcv_messages(const Model& m, FileUnits& io) {
    for (int k = 1; k <= m.valve_count; ++k) {
        const int p = m.ValveTable.pipe[k];
        if (p == 0 || m.ValveTable.kind[k] != VALVE_FCV || m.PipeTable.closed[p] != 0 || fcv_active(m, p)) continue;
        const int line = m.PipeTable.number[p];
        const float q = m.PipeTable.flow[p], setting = m.ValveTable.setting[k];
        if (q < setting)
            io.write(UNIT_REPORT, "('  THE SYSTEM CAN NOT DELIVER THE FLOW SET FOR THE FCV IN LINE',I4)", {line});
        else if (q > setting * 1.001f)
            io.write(UNIT_REPORT,
                     "('  THE FCV IN LINE',I4,' ALONE FEEDS A PART OF THE SYSTEM - IT PASSES MORE THAN ITS SETTING')",
                     {line});
    }
}

void report_fixed_grade_summary(const Model& m, FileUnits& io, const PrvLineMark& marks) {
    float fgn_inflow_total = 0.0f, fgn_outflow_total = 0.0f;
    io.write(UNIT_REPORT, "(/' SUMMARY OF INFLOWS(+) AND OUTFLOWS(-) FROM FIXED GRADE NODES')");
    io.write(UNIT_REPORT, "(/'    PIPE NUMBER    FLOWRATE')");
    const PipeTableT& pt = m.PipeTable;
    int n = pipes_in(m);
    for (int i = 1; i <= n; ++i) {
        bool first_end = pt.node1[i] == 0;
        if (!first_end && pt.node2[i] != 0) continue;
        if (pt.closed[i] != 0 || marks[i] != 0 || is_valve_kind(m, i, VALVE_PSV)) continue;
        // Positive when water enters the network from the fixed grade node.
        float f = printable(first_end ? m.flow_factor * pt.flow[i] : -m.flow_factor * pt.flow[i]);
        if (f > 0.0f) fgn_inflow_total += f;
        if (f < 0.0f) fgn_outflow_total += f;
        io.write(UNIT_REPORT, "(5X,I5,5X,F11.2,3X,F10.2,4X,8I5)", {int(pt.number[i]), f});
    }
    io.write(UNIT_REPORT, "(/' THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES =',F12.2)",
             {printable(fgn_inflow_total)});
    io.write(UNIT_REPORT, "(' THE NET FLOW OUT OF THE SYSTEM INTO FIXED GRADE NODES =',F12.2)",
             {printable(fgn_outflow_total)});
}

// One switch: opens its pipe, then closes it again when the grade has
// reached the switching value. Returns true when the pipe's state changed.
bool apply_one_switch(Model& m, FileUnits& io, int k) {
    SwitchTableT& st = m.SwitchTable;
    int p = pipe_index_of(m, st.pipe[k]);
    int j = junction_index_of(m, st.junction[k]);
    if (p == 0 || j == 0) return false;  // names no pipe or junction of the network
    float v = st.current_value[k];
    float grade = m.JunctionTable.grade[j];
    // The switch compares with its own last decision (its pipe closed as a
    // closed line), not with a pump line or check valve that the
    // check-valve rule closed in the trials: taken for the switch's own
    // state, that closing would turn the switch to its other grade without
    // the grade having reached it, and the hysteresis would run backwards
    // (a pump to stop at 150 ft would stop from its restarting grade on).
    int32_t old = int32_t(m.PipeTable.type_code[p] == 2);
    m.PipeTable.closed[p] = 0;
    m.PipeTable.type_code[p] = 0;
    bool close = st.type[k] != 2 ? grade >= v : grade <= v;
    if (close) {
        m.PipeTable.closed[p] = 1;
        m.PipeTable.type_code[p] = 2;
    }
    if (m.PipeTable.closed[p] == old) return false;
    st.current_value[k] = st.value1[k] + st.value2[k] - v;  // the other level acts next
    m.topology_changed = 1;
    io.write(UNIT_REPORT,
             "(/' GRADE =',F7.1,' AT JUN.',I4,' SWITCH FOR PIPE',I4,'- NEXT SWITCHING VALUE =',F7.1)",
             {printable(grade), st.junction[k], st.pipe[k], printable(st.current_value[k])});
    return true;
}

}  // namespace

bool prv_cannot_maintain(const Model& m, int k) {
    int p = pipe_index_of(m, m.PrvTable.line[k]);
    int j = junction_index_of(m, m.PrvTable.junction[k]);
    int d = p == 0 ? 0 : junction_end(m, m.PipeTable.node2[p]);
    if (j == 0 || d == 0) return false;
    // The grade the valve delivers at the start of its line against the
    // grade available upstream of it.
    return m.JunctionTable.grade[d] + m.PipeTable.head_drop[p] > m.JunctionTable.grade[j];
}

void report_system_summaries(Model& m, FileUnits& io) {
    // The marks are all zero between reports: only the PRV lines are
    // marked, and only they are cleared again.
    PrvLineMark& marks = m.report_work.prv_line_mark;
    m.grow(marks, pipes_in(m), "REPORT WORK TABLES");
    report_prv_messages(m, io, marks);
    report_fcv_messages(m, io);
    report_psv_messages(m, io);
    io.write(UNIT_REPORT, "(/' THE NET SYSTEM DEMAND =',F12.2)", {printable(m.net_system_demand)});
    report_fixed_grade_summary(m, io, marks);
    for (int k = 1; k <= entries_in(m.PrvTable.line, m.prv_count); ++k)
        if (int p = pipe_index_of(m, m.PrvTable.line[k]); p != 0) marks[p] = 0;
}

bool act_pressure_switches(Model& m, FileUnits& io) {
    bool changed = false;
    int n = entries_in(m.SwitchTable.pipe, m.switch_count);
    for (int k = 1; k <= n; ++k)
        if (apply_one_switch(m, io, k)) changed = true;
    return changed;
}

bool apply_pressure_switches(Model& m, FileUnits& io) {
    return act_pressure_switches(m, io) && m.solve_count == 1;
}

}  // namespace hydran
