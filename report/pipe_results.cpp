// The pipe results table of one solution. The same pass over the pipes
// leaves the head drop of every pipe for the junction grades, collects
// the fixed grades and pump heads for the results data file and writes
// the pipe records of that file.
#include <cmath>

#include "network/exits.h"
#include "network/pump_curve.h"
#include "network/valve_laws.h"
#include "report/report.h"
#include "report/report_detail.h"

namespace hydran {

using namespace report_detail;

namespace {

void write_period_header(const Model& m, FileUnits& io) {
    if (m.eps_flag <= 0) return;
    io.write(UNIT_REPORT, "(/' PERIOD NO. =',I3,' -- TIME FROM INITIATION OF EPS =',F9.4,' HOURS')",
             {m.simulation_number - 1, m.eps_time});
}

void write_title_if_due(Model& m, FileUnits& io) {
    if (m.title_flag != 1) return;
    io.write(UNIT_REPORT, "(' ',20A4/(' ',20A4))", {Out::chars(m.title_text, 4, 60)});
    m.title_flag = 0;
}

bool is_selected_pipe(const Model& m, int number) {
    int n = entries_in(m.SelectedPipeList, m.selected_pipe_count);
    for (int k = 1; k <= n; ++k)
        if (m.SelectedPipeList[k] == number) return true;
    return false;
}

int shown_node(const Model& m, int node) {
    int j = junction_end(m, node);
    return j == 0 ? 0 : m.JunctionTable.number[j];
}

// Head of pump `pump` at flow q; `out_of_range` tells a curve pump
// working outside the range of its data points.
float pump_head_at(const Model& m, int pump, float q, bool& out_of_range) {
    const PumpTableT& pt = m.PumpTable;
    out_of_range = false;
    if (pt.exponent[pump] == 0.0f) {
        if (q == 0.0f) return 0.0f;
        return printable(pt.power[pump] * m.power_factor / q);
    }
    float head;
    if (has_point_curve(m, pump)) {
        const float first_flow = m.PumpCurve.flow[pt.curve_first[pump]];
        out_of_range = q < first_flow || q > pt.max_flow[pump];
        return printable(point_curve_head(m, pump, std::fabs(q)));
    }
    if (q < pt.max_flow[pump]) {
        // The curve is only defined for forward flow; a reversed flow is
        // taken at its magnitude rather than producing no number at all.
        head = pt.shutoff_head[pump] - pt.coef[pump] * std::pow(std::fabs(q), pt.exponent[pump]);
        out_of_range = q <= pt.power[pump];  // the flow of the first data point
    } else {
        head = pt.slope[pump] * q + pt.intercept[pump];  // tangent beyond the third point
        out_of_range = true;
    }
    return printable(head);
}

PipeFigures pipe_figures(const Model& m, FileUnits& io, int i) {
    PipeFigures f = pipe_figures_of(m, i);
    if (f.pump_out_of_range)
        io.write(UNIT_REPORT, "( '  THE PUMP IN LINE ',I3,' IS OPERATING OUT OF RANGE ')",
                 {int(m.PipeTable.number[i])});
    return f;
}

void append_fixed_grade(Model& m, float grade) {
    m.grow(m.FixedGradeResultList, m.fixed_grade_result_count + 1, "RESULT LISTS");
    m.FixedGradeResultList[++m.fixed_grade_result_count] = grade;
}

void append_pump_head(Model& m, float head) {
    m.grow(m.PumpHeadResultList, m.pump_head_result_count + 1, "RESULT LISTS");
    m.PumpHeadResultList[++m.pump_head_result_count] = head;
}

void write_closed_note(const Model& m, FileUnits& io, int i) {
    int number = m.PipeTable.number[i];
    if (m.PipeTable.type_code[i] != 1)
        io.write(UNIT_REPORT, "(' LINE',I5,' IS CLOSED')", {number});
    else
        io.write(UNIT_REPORT, "('    THE CHECK VALVE IN LINE NUMBER',I4,' IS CLOSED')", {number});
}

// The head drop the grades take across pipe i: its losses less its pump
// head; across a closed pipe the head difference its equivalent flow
// gives, as nothing else acts on a closed pipe.
float head_drop_of(const Model& m, int i, const PipeFigures& f) {
    if (m.PipeTable.closed[i] != 0) return f.head_loss;
    return f.head_loss - f.pump_head + f.minor_loss;
}

void report_one_pipe(Model& m, FileUnits& io, int i) {
    PipeTableT& pt = m.PipeTable;
    bool printed = m.output_selection == 0 || is_selected_pipe(m, pt.number[i]);
    int a = shown_node(m, pt.node1[i]);
    int b = shown_node(m, pt.node2[i]);
    // A PSV's line ends at a fixed grade node only inside the solution; the
    // results file follows the pipe records as read, where both its ends
    // are junctions.
    if ((a == 0 || b == 0) && !is_valve_kind(m, i, VALVE_PSV)) append_fixed_grade(m, pt.fixed_grade[i]);

    bool closed = pt.closed[i] != 0;
    if (!closed && pt.pump_index[i] != 0) printed = true;  // open pumps always show
    PipeFigures f = pipe_figures(m, io, i);
    pt.head_drop[i] = head_drop_of(m, i, f);
    if (pt.pump_index[i] != 0) append_pump_head(m, f.pump_head);

    float q = pt.flow[i];
    float velocity = f.velocity;
    float hl_per_1000 = f.head_loss_per_1000;

    if (closed) {
        write_closed_note(m, io, i);
        pt.flow[i] = 0.0f;
        write_results_pair(m, io, pt.flow[i], pt.flow[i]);
        return;
    }
    write_results_pair(m, io, velocity, hl_per_1000);
    if (!printed) return;
    io.write(UNIT_REPORT, "(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)",
             {int(pt.number[i]), a, b, printable(m.flow_factor * q), f.head_loss, f.pump_head,
              f.minor_loss, velocity, hl_per_1000});
}

// The loss of a control valve beyond its line's friction, shown as its
// minor loss: an FCV that holds its flow loses what the grades leave it, a
// PBV its setting, a GPV the loss of its curve.
void add_valve_loss(const Model& m, int i, PipeFigures& f) {
    const int k = valve_of(m, i);
    if (k == 0 || m.PipeTable.closed[i] != 0) return;
    const float q = m.PipeTable.flow[i];
    if (fcv_active(m, i))
        f.minor_loss = printable(m.ValveTable.head_difference[k] - f.head_loss);
    else if (pbv_holds(m, i, q))
        f.minor_loss = printable(m.ValveTable.setting[k] - f.head_loss);
    else if (m.ValveTable.kind[k] == VALVE_GPV && q != 0.0f)
        f.minor_loss = printable(f.minor_loss + std::copysign(valve_curve_loss(m, k, std::fabs(q)), q));
}

}  // namespace

PipeFigures pipe_losses_of(const Model& m, int i) {
    const PipeTableT& pt = m.PipeTable;
    float q = pt.flow[i];
    PipeFigures f;
    if (q != 0.0f) {
        float aq = std::fabs(q);
        f.head_loss = printable(pt.resistance[i] * q * std::pow(aq, m.headloss_exponent - 1.0f));
        f.minor_loss = printable(pt.minor_coef[i] * q * aq);
    }
    add_valve_loss(m, i, f);
    int pump = pt.pump_index[i];
    if (pt.closed[i] == 0 && pump > 0 && pump <= m.PumpTable.power.capacity())
        f.pump_head = pump_head_at(m, pump, q, f.pump_out_of_range);
    return f;
}

PipeFigures pipe_figures_of(const Model& m, int i) {
    const PipeTableT& pt = m.PipeTable;
    PipeFigures f = pipe_losses_of(m, i);
    float q = pt.flow[i];
    float d = pt.diameter[i];
    f.velocity = ratio_or_none(4.0f * q, 3.14159f * (d * d));
    f.head_loss_per_1000 = ratio_or_none(f.head_loss * 1000.0f, pt.length[i]);
    f.flow = shown_flow_of(m, i);
    return f;
}

float shown_flow_of(const Model& m, int i) { return printable(m.flow_factor * m.PipeTable.flow[i]); }

void settle_head_drops(Model& m) {
    PipeTableT& pt = m.PipeTable;
    const int n = pipes_in(m);
    for (int i = 1; i <= n; ++i) {
        pt.head_drop[i] = head_drop_of(m, i, pipe_losses_of(m, i));
        if (pt.closed[i] != 0) pt.flow[i] = 0.0f;
    }
}

void report_pipe_results(Model& m, FileUnits& io) {
    write_period_header(m, io);
    write_title_if_due(m, io);
    io.write(UNIT_REPORT,
             "(//'  PIPE NO. NODE NOS.   FLOWRATE  HEAD LOSS PUMP HEAD MINOR LOSS VELOCITY HL/1000')");
    m.fixed_grade_result_count = 0;
    m.pump_head_result_count = 0;
    int n = pipes_in(m);
    for (int i = 1; i <= n; ++i) report_one_pipe(m, io, i);
}

}  // namespace hydran
