// The pipe records: one per pipe, in either layout, with the fixed grade
// record of the short layout and the pump data records among them.
#include <algorithm>

#include "network/card_layouts.h"
#include "network/geometry.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "network/pipe_formulas.h"

namespace hydran {

namespace {

// One pipe record as read, before it goes into the tables.
struct PipeRecord {
    int32_t type_code = 0, node1 = 0, node2 = 0, pipe_number = 0;
    float length = 0, diameter = 0, roughness = 0, minor_k = 0, pump_field = 0,
          fixed_grade = 0;
};

PipeRecord read_pipe_record(const Model& m, FileUnits& io) {
    PipeRecord r;
    if (m.layout_code == 1) {
        io.read(UNIT_INPUT, m.layouts().pipe_short,
                {r.length, r.diameter, r.roughness, r.minor_k, r.pump_field, r.type_code, r.node1,
                 r.node2});
    } else {
        io.read(UNIT_INPUT, m.layouts().pipe,
                {r.type_code, r.node1, r.node2, r.length, r.diameter, r.roughness, r.minor_k,
                 r.pump_field, r.fixed_grade, r.pipe_number});
    }
    return r;
}

// A zero diameter or roughness repeats the previous pipe's value (the
// diameter back in input units); the first pipe has none to repeat.
void carry_forward(const Model& m, int i, PipeRecord& r) {
    if (i == 1) return;
    if (r.diameter == 0.0f) r.diameter = m.PipeTable.diameter[i - 1] * m.diameter_factor;
    if (r.roughness == 0.0f) r.roughness = m.PipeTable.roughness[i - 1];
}

// Pipe numbers cannot be read from the short layout; the data set then says
// so once, and its pipes stay out of the number maps.
void report_short_layout_numbering(Model& m, FileUnits& io) {
    io.write(UNIT_REPORT,
             "(/' *** PIPE NUMBERS CANNOT BE READ WITH THE SHORT PIPE RECORD LAYOUT ***')");
    m.stop_flag = 1;
}

// Numbers that cannot enter the tables: a data error, and the pipe stays
// out of the number maps and the junction lists.
bool pipe_numbers_valid(Model& m, FileUnits& io, int i, int number, const PipeRecord& r,
                        bool prv) {
    if (m.layout_code == 1 && m.numbering_flag != 0) return false;
    if (number <= 0) {
        io.write(UNIT_REPORT, "(' *** PIPE RECORD',I5,' HAS AN INVALID PIPE NUMBER ***')", {i});
        m.stop_flag = 1;
        return false;
    }
    // A pipe from a junction back to itself carries nothing and would
    // stand twice in its junction's row.
    bool same_junction = r.node1 == r.node2 && r.node1 != 0;
    if (r.node1 < 0 || r.node2 < 0 || (r.node1 == 0 && r.node2 == 0 && !prv) || same_junction) {
        io.write(UNIT_REPORT, "(' *** PIPE',I5,' HAS INVALID NODE NUMBERS ***')", {number});
        m.stop_flag = 1;
        return false;
    }
    return true;
}

void enter_pipe_number(Model& m, FileUnits& io, int i, int number) {
    if (m.PipeNumberMap[number] != 0) {
        io.write(UNIT_REPORT,
                 "(' *** THE NUMBER INPUT FOR THIS PIPE HAS BEEN PREVIOUSLY ASSIGNED ***')");
        m.stop_flag = 1;
    }
    m.PipeNumberMap[number] = i;
}

void echo_pipe(FileUnits& io, int number, const PipeRecord& r) {
    io.write(UNIT_REPORT, "(3X,I4,3X,I4,I5,F11.1,F8.1,F11.1,F12.2,F13.2)",
             {number, r.node1, r.node2, r.length, r.diameter, r.roughness, r.minor_k});
}

void echo_fixed_grade_pipe(FileUnits& io, int number, const PipeRecord& r, float grade) {
    io.write(UNIT_REPORT, "(3X,I4,3X,I4,I5,F11.1,F8.1,F11.1,F12.2,F13.2)",
             {number, r.node1, r.node2, r.length, r.diameter, r.roughness, r.minor_k, grade});
}

// A pipe with a zero (or negative) end, or the line of a PRV, joins the
// network to a point of known grade.
void enter_fixed_grade_pipe(Model& m, FileUnits& io, int i, int number, const PipeRecord& r,
                            bool prv, bool valid) {
    if (!prv && m.layout_code == 1) {
        float grade = 0;
        io.read(UNIT_INPUT, m.layouts().junction, {grade});
        m.PipeTable.fixed_grade[i] = grade;
    }
    if (!prv && m.echo_level == 0) echo_fixed_grade_pipe(io, number, r, m.PipeTable.fixed_grade[i]);
    if (!valid) return;
    m.fgn_count += 1;
    m.grow(m.FgnTable.junction, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.grow(m.FgnTable.pipe, m.fgn_count, "FIXED GRADE NODE TABLE");
    m.PipeTable.topo_mark[i] = 2;
    if (m.fgn_count == 1) m.first_fgn_pipe = i;
    m.FgnTable.junction[m.fgn_count] = prv ? r.node2 : r.node1 + r.node2;
    m.FgnTable.pipe[m.fgn_count] = i;
}

void write_valve_notes(const Model& m, FileUnits& io, int i, int number) {
    if (m.echo_level != 0) return;
    int type = m.PipeTable.type_code[i];
    if (type == 1 && m.PipeTable.pump_index[i] == 0)
        io.write(UNIT_REPORT, "('  THERE IS A CHECK VALVE IN LINE NUMBER',I3)", {number});
    else if (type >= 2)
        io.write(UNIT_REPORT, "(' LINE',I5,' IS CLOSED')", {number});
}

void set_first_resistance(Model& m, int i, float minor_k) {
    set_pipe_resistance(m, i);
    m.PipeTable.minor_k[i] = minor_k;
    m.PipeTable.minor_coef[i] = minor_loss_coefficient(m.dw_constant, minor_k, m.PipeTable.diameter[i]);
}

void read_one_pipe(Model& m, FileUnits& io, int i) {
    auto& p = m.PipeTable;
    PipeRecord r = read_pipe_record(m, io);
    carry_forward(m, i, r);
    float diameter_in = r.diameter;
    int number = m.numbering_flag == 0 ? i : r.pipe_number;
    bool prv = is_prv_line(m, number);
    write_geometry_pipe(m, io, number, prv ? 0 : r.node1, r.node2, r.pump_field, diameter_in,
                        r.roughness);
    // A number beyond the five-column fields could not be named by the
    // records that refer to pipes and nodes.
    if (number > m.field_max() || r.node1 > m.field_max() || r.node2 > m.field_max()) error_exit();
    bool valid = pipe_numbers_valid(m, io, i, number, r, prv);
    if (number > 0) m.note_number(number);
    if (valid) {
        m.note_number(std::max(r.node1, r.node2));
        enter_pipe_number(m, io, i, number);
    }
    // Numbers that failed the checks never reach the tables as numbers.
    p.number[i] = number > 0 ? number : 0;
    p.node1[i] = valid ? r.node1 : 0;
    p.node2[i] = valid ? r.node2 : 0;
    p.type_code[i] = r.type_code;
    p.length[i] = r.length;
    p.roughness[i] = r.roughness;
    if (m.layout_code != 1) p.fixed_grade[i] = r.fixed_grade;
    if (m.echo_level <= 0 && r.node1 != 0 && r.node2 != 0) echo_pipe(io, number, r);
    write_pipe_value_warnings(io, r.length, r.diameter, r.roughness);
    if (prv || std::min(r.node1, r.node2) <= 0) enter_fixed_grade_pipe(m, io, i, number, r, prv, valid);
    if (r.pump_field != 0.0f) read_pump(m, io, i, r.pump_field, number);
    p.diameter[i] = diameter_in / m.diameter_factor;
    p.flow[i] = first_flow_estimate(p.diameter[i]);
    write_valve_notes(m, io, i, number);
    set_first_resistance(m, i, r.minor_k);
    if (p.type_code[i] >= 2) p.closed[i] = 1;
    if (valid) {
        if (r.node1 != 0) m.NodePresent[r.node1] = r.node1;
        if (r.node2 != 0) m.NodePresent[r.node2] = r.node2;
    }
}

}  // namespace

void write_pipe_value_warnings(FileUnits& io, float length, float diameter, float roughness) {
    if (diameter < 0.5f)
        io.write(UNIT_REPORT,
                 "(/' ***WARNING*** PIPE DIAMETERS LESS THAN .5 MAY CAUSE ACCURACY PROBLEMS'/)");
    const float values[] = {length, roughness, diameter};
    for (float v : values)
        if (v == 0.0f)
            io.write(UNIT_REPORT,
                     "(/ ' ***WARNING*** A PIPE PARAMETER HAS BEEN ASSIGNED A VALUE OF ZERO '/)");
}

void set_pipe_resistance(Model& m, int i) {
    auto& p = m.PipeTable;
    if (m.viscosity > 0.0f) {
        float f = starting_friction_factor(p.roughness[i], p.diameter[i]);
        p.resistance[i] = dw_resistance(m.dw_constant, p.length[i], f, p.diameter[i]);
    } else {
        p.resistance[i] = m.inp_head_loss != 0
                              ? inp_hw_resistance(m.hw_constant, p.length[i], p.diameter[i], p.roughness[i])
                              : hw_resistance(m.hw_constant, p.length[i], p.diameter[i], p.roughness[i]);
    }
}

void use_inp_head_loss_laws(Model& m) {
    if (m.viscosity == 0.0f) {
        m.headloss_exponent = 1.852f;
        // 4.727 in ft and cfs; in m and m3/s the same law is 4.727 times
        // 0.3048^(4.871 - 3 x 1.852).
        m.hw_constant = m.unit_code == 3 ? 10.6668f : 4.727f;
    }
    const int pipes = std::min(m.pipe_count, m.PipeTable.resistance.capacity());
    for (int i = 1; i <= pipes; ++i) set_pipe_resistance(m, i);
}

void read_pipe_records(Model& m, FileUnits& io) {
    check_count(io, "PIPES", m.field_max(), m.pipe_count);
    if (m.layout_code == 1 && m.numbering_flag != 0) report_short_layout_numbering(m, io);
    for (int i = 1; i <= m.pipe_count; ++i) read_one_pipe(m, io, i);
    m.fgn_count_less_one = m.fgn_count - 1;
}

}  // namespace hydran
