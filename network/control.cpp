// The control record that opens every data set, the title, the unit
// headings and constants, and the PRV records that follow the title.
#include <cstring>

#include "network/card_layouts.h"
#include "network/geometry.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "report/report.h"

namespace hydran {

void check_count(FileUnits& io, const char* what, int capacity, int value) {
    if (value < 0) {
        char name[24];
        std::memset(name, ' ', sizeof name);
        std::size_t n = std::min(std::strlen(what), sizeof name);
        std::memcpy(name, what, n);
        io.write(UNIT_REPORT, "(/' *** NEGATIVE NUMBER OF ',A24,' FOUND =',I6,' ***')",
                 {Out::chars(name, 24), value});
        error_exit();
    }
    check_capacity(io, what, capacity, value);
}

namespace {

void write_unit_heading(const Model& m, FileUnits& io) {
    switch (m.unit_code) {
    case 0:
        io.write(UNIT_REPORT, "(////' FLOWRATE IS EXPRESSED IN CFS AND PRESSURE IN PSIG'//)");
        break;
    case 1:
        io.write(UNIT_REPORT, "(////' FLOWRATE IS EXPRESSED IN GPM AND PRESSURE IN PSIG'//)");
        break;
    case 2:
        io.write(UNIT_REPORT, "(////' FLOWRATE IS EXPRESSED IN MGD AND PRESSURE IN PSIG'//)");
        break;
    case 3:
        io.write(UNIT_REPORT, "(////'  FLOWS ARE EXPRESSED IN CMD AND PRESSURES IN Kg/cm^2'//)");
        break;
    default:
        break;  // an unknown code has no heading
    }
}

int results_unit_of(int unit_code) { return unit_code == 3 ? 5 : unit_code + 1; }

// A negative viscosity names no head loss law; it is taken as 0 so that the
// whole data set uses the Hazen-Williams law with its own exponent.
void choose_headloss_law(Model& m, FileUnits& io) {
    if (m.viscosity < 0.0f) m.viscosity = 0.0f;
    if (m.viscosity == 0.0f) {
        m.headloss_exponent = 1.85f;
    } else {
        m.headloss_exponent = 2.0f;
        io.write(UNIT_REPORT,
                 "(/' THE DARCY WEISBACH HEAD LOSS EQUATION IS USED, THE KINEMATIC VIS. =',F10.7)",
                 {m.viscosity});
    }
}


void write_pipe_table_heading(const Model& m, FileUnits& io) {
    io.write(UNIT_REPORT,
             "(//'    PIPE NO. NODE NOS. LENGTH  DIAMETER  ROUGHNESS  MINOR LOSS K  FIXED GRADE')");
    if (m.unit_code == 3)
        io.write(UNIT_REPORT, "('                      (METERS)   (MM)   ')");
    else
        io.write(UNIT_REPORT, "('                       (FEET)  (INCHES) ')");
}

// The node field code in column 2, looked at before the record is read,
// chooses the control record's own layout. At the end of the file the
// read that follows says so.
bool next_control_record_is_wide(FileUnits& io) {
    char code = ' ';
    return io.read_ahead(UNIT_INPUT, card_layout::CONTROL_CODE, {In::chars(&code, 1)}) &&
           code == card_layout::WIDE_NODES_CODE;
}

void read_control_fields(Model& m, FileUnits& io) {
    if (m.unbounded_records) {
        m.wide_nodes = false;
        io.read(UNIT_INPUT, card_layout::CONTROL_UNBOUNDED,
                {m.eps_flag, m.unit_code, m.pipe_count, m.junction_count, m.prv_count, m.stop_flag,
                 m.echo_level, m.verify_flag, m.max_trials, m.accuracy_limit, m.specific_gravity,
                 m.viscosity, m.layout_code, m.numbering_flag});
        return;
    }
    m.wide_nodes = next_control_record_is_wide(io);
    if (m.wide_nodes) {
        char code = ' ';
        io.read(UNIT_INPUT, card_layout::CONTROL_WIDE,
                {m.eps_flag, In::chars(&code, 1), m.unit_code, m.pipe_count, m.junction_count,
                 m.prv_count, m.stop_flag, m.echo_level, m.verify_flag, m.max_trials,
                 m.accuracy_limit, m.specific_gravity, m.viscosity, m.layout_code,
                 m.numbering_flag});
        return;
    }
    io.read(UNIT_INPUT, card_layout::CONTROL,
            {m.eps_flag, m.unit_code, m.pipe_count, m.junction_count, m.prv_count, m.stop_flag,
             m.echo_level, m.verify_flag, m.max_trials, m.accuracy_limit, m.specific_gravity,
             m.viscosity, m.layout_code, m.numbering_flag});
}

}  // namespace

void set_unit_constants(Model& m) {
    if (m.unit_code == 3) {
        m.flow_factor = 86400.0f;
        m.hw_constant = 10.666f;
        m.dw_constant = 0.08265f;
        m.power_factor = 0.10197f / m.specific_gravity;
        m.diameter_factor = 1000.0f;
        return;
    }
    m.flow_factor = m.unit_code == 1 ? 448.86f : m.unit_code == 2 ? 0.646358f : 1.0f;
    m.hw_constant = 4.73f;
    m.dw_constant = 0.02517f;
    m.power_factor = 8.814f / m.specific_gravity;
    m.diameter_factor = 12.0f;
}

bool control_record_follows(FileUnits& io, bool unbounded) {
    // The first three fields; a pipe count of zero (a blank record
    // included) opens no data set.
    int32_t eps_flag = 0, unit_code = 0, pipe_count = 0;
    char code = ' ';
    if (unbounded) {
        if (!io.read_ahead(UNIT_INPUT, card_layout::CONTROL_UNBOUNDED, {eps_flag, unit_code, pipe_count}))
            return false;
    } else if (next_control_record_is_wide(io)) {
        if (!io.read_ahead(UNIT_INPUT, card_layout::CONTROL_WIDE,
                           {eps_flag, In::chars(&code, 1), unit_code, pipe_count}))
            return false;
    } else if (!io.read_ahead(UNIT_INPUT, card_layout::CONTROL, {eps_flag, unit_code, pipe_count})) {
        return false;
    }
    return pipe_count != 0;
}

void read_control_record(Model& m, FileUnits& io) {
    read_control_fields(m, io);
    if (m.pipe_count == 0) completion_exit();
    write_geometry_count(m, io);
    if (m.max_trials == 0) m.max_trials = 20;
    m.clear_for_data_set();
    write_unit_heading(m, io);
    m.results_unit_index = results_unit_of(m.unit_code);
    io.read(UNIT_INPUT, card_layout::TITLE, {In::chars(m.title_text, 4, 60)});
    m.title_flag = 1;
    if (m.echo_level == 0) io.write(UNIT_REPORT, "(/' A SUMMARY OF THE ORIGINAL DATA FOLLOWS'//)");
    m.flow_factor = 1.0f;
    choose_headloss_law(m, io);
    if (m.specific_gravity == 0.0f) m.specific_gravity = 1.0f;
    if (m.lineplot) write_results_header(m, io);
    if (m.specific_gravity != 1.0f)
        io.write(UNIT_REPORT, "(/' THE SPECIFIC GRAVITY OF THIS LIQUID =',F6.2)",
                 {m.specific_gravity});
    if (m.prv_count != 0) read_prv_records(m, io);
    set_unit_constants(m);
    if (m.echo_level <= 0) write_pipe_table_heading(m, io);
    m.fgn_count = 0;
    m.demand_line_count = 0;
    m.first_demand_line = 0;
    m.open_lines.clear();
    m.open_line_pair.clear();
    m.incidence_count = 0;
    m.pump_count = 0;
    m.curve_point_count = 0;
    if (m.accuracy_limit == 0.0f) m.accuracy_limit = 0.005f;
}

namespace {

// One PRV record: up to four PRVs from `first` on. Reading them record by
// record with as many items as the record holds is the same as one read
// of the whole list, which would start the layout again on each record.
void read_prv_record(Model& m, FileUnits& io, int first, int n) {
    const char* const layout = m.layouts().prvs;
    auto& t = m.PrvTable;
    int a = first, b = first + 1, c = first + 2, d = first + 3;
    switch (n) {
    case 1:
        io.read(UNIT_INPUT, layout, {t.junction[a], t.line[a], t.grade[a]});
        break;
    case 2:
        io.read(UNIT_INPUT, layout,
                {t.junction[a], t.line[a], t.grade[a], t.junction[b], t.line[b], t.grade[b]});
        break;
    case 3:
        io.read(UNIT_INPUT, layout,
                {t.junction[a], t.line[a], t.grade[a], t.junction[b], t.line[b], t.grade[b],
                 t.junction[c], t.line[c], t.grade[c]});
        break;
    default:
        io.read(UNIT_INPUT, layout,
                {t.junction[a], t.line[a], t.grade[a], t.junction[b], t.line[b], t.grade[b],
                 t.junction[c], t.line[c], t.grade[c], t.junction[d], t.line[d], t.grade[d]});
        break;
    }
}

}  // namespace

void read_prv_records(Model& m, FileUnits& io) {
    check_count(io, "PRVS", m.field_max(), m.prv_count);
    for (Table<int32_t>* t : {&m.PrvTable.junction, &m.PrvTable.line}) m.grow(*t, m.prv_count, "PRV TABLE");
    m.grow(m.PrvTable.grade, m.prv_count, "PRV TABLE");
    for (int first = 1; first <= m.prv_count; first += 4) {
        int n = m.prv_count - first + 1;
        read_prv_record(m, io, first, n < 4 ? n : 4);
    }
    for (int i = 1; i <= m.prv_count; ++i) {
        int line = m.PrvTable.line[i];
        if (m.echo_level == 0)
            io.write(UNIT_REPORT,
                     "( ' THERE IS A PRV AT JUNCTION',I4,' FOR LINE ',I4,' SET AT A GRADE OF',F8.2)",
                     {m.PrvTable.junction[i], line, m.PrvTable.grade[i]});
        // A line number that cannot name a pipe is reported once the pipes
        // are known (number_junctions).
        if (in_number_range(m, line)) {
            m.note_number(line);
            m.PrvInputMark[line] = 101;
        }
    }
}

}  // namespace hydran
