#include "lib/capture.h"

#include <limits>

#include "eps/eps.h"
#include "network/input_checks.h"
#include "network/tanks.h"
#include "network/valve_laws.h"
#include "report/report.h"
#include "session/report_messages.h"

namespace hydran::lib {

namespace {

// Report lines worth a note, by how they start (blanks trimmed), and
// whether they follow the solution they tell of (a switch acts, a tank
// fills, after the solution's own report) or belong to the one reported.
struct NoteKind {
    std::string_view start;
    bool after_solution;
};
constexpr NoteKind NOTE_KINDS[] = {
    {"THE PUMP IN LINE", false},
    {"THERE IS FLOW REVERSAL THROUGH THE PRV", false},
    {"THE SYSTEM CAN NOT MAINTAIN THE PRESSURE", false},
    {"***WARNING*** THE MAXIMUM NUMBER OF TRIALS", false},
    {"GRADE =", true},
    {"+", true},  // a tank's FULL or EMPTY mark
};

void begin_row(Series& s, std::size_t columns) {
    s.columns = columns;
    s.rows += 1;
    s.values.reserve(s.rows * columns);
}

PipeState state_of(const Model& m, int p, int prv) {
    const auto& t = m.PipeTable;
    if (t.closed[p] != 0) {
        if (prv != 0) return PipeState::PrvShut;
        return t.type_code[p] == 1 ? PipeState::CheckValveShut : PipeState::Closed;
    }
    if (prv != 0) return prv_cannot_maintain(m, prv) ? PipeState::PrvOpen : PipeState::PrvActive;
    if (is_valve_kind(m, p, VALVE_FCV)) return fcv_active(m, p) ? PipeState::FcvActive : PipeState::FcvOpen;
    return PipeState::Open;
}

// A junction cut off by closed lines has no grade and no pressure.
double head_of(const Model& m, int j) {
    return left_out(m, j) ? std::numeric_limits<double>::quiet_NaN() : double(m.JunctionTable.grade[j]);
}

double junction_pressure_of(const Model& m, int j) {
    return left_out(m, j) ? std::numeric_limits<double>::quiet_NaN() : double(pressure_of(m, j));
}


}  // namespace

ResultsCapture::ResultsCapture(const Catalog& catalog, Results& results)
    : catalog_(catalog), results_(results) {}

void ResultsCapture::take_solution(const Model& m) {
    Results& r = results_;
    r.times.push_back(m.eps_flag > 0 ? double(m.eps_time) * 3600.0 : 0.0);
    r.simulations.push_back(m.simulation_number);
    r.trials.push_back(m.solution_trials);
    r.converged.push_back(m.solution_converged);

    const std::size_t np = std::size_t(catalog_.pipes.count());
    for (Series* s : {&r.pipe_flow, &r.pipe_velocity, &r.pipe_headloss, &r.pipe_minor_loss}) begin_row(*s, np);
    r.pipe_state.emplace_back();
    r.pipe_state.back().reserve(np);
    for (std::size_t i = 0; i < np; ++i) {
        const int p = catalog_.pipes.rows[i];
        const PipeFigures f = pipe_figures_of(m, p);
        const double sign = catalog_.pipe_reversed[i] ? -1.0 : 1.0;
        r.pipe_flow.values.push_back(sign * f.flow);
        r.pipe_velocity.values.push_back(sign * f.velocity);
        r.pipe_headloss.values.push_back(sign * f.head_loss);
        r.pipe_minor_loss.values.push_back(sign * f.minor_loss);
        r.pipe_state.back().push_back(state_of(m, p, catalog_.prv_of_pipe[i]));
    }
    const std::size_t nj = std::size_t(catalog_.junctions.count());
    for (Series* s : {&r.junction_head, &r.junction_pressure, &r.junction_demand}) begin_row(*s, nj);
    for (int j : catalog_.junctions.rows) {
        r.junction_head.values.push_back(head_of(m, j));
        r.junction_pressure.values.push_back(junction_pressure_of(m, j));
        r.junction_demand.values.push_back(shown_demand_of(m, j));
    }
    begin_row(r.tank_level, std::size_t(catalog_.tanks.count()));
    for (int k : catalog_.tanks.rows) {
        const int p = tank_pipe(m, k);
        r.tank_level.values.push_back(p != 0 ? m.PipeTable.fixed_grade[p] : 0.0f);
    }
    begin_row(r.pump_head, std::size_t(catalog_.pumps.count()));
    for (int p : catalog_.pumps.rows) r.pump_head.values.push_back(pipe_figures_of(m, p).pump_head);
}

namespace {

// The record with its blanks trimmed and runs of blanks made one.
std::string trimmed_text(std::string_view record) {
    std::string text = single_blanks(record);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// Whether a record may start a note: its first character that is not a
// blank is one a note starts with. Most records are table rows, which
// this tells apart without copying them.
bool may_be_note(std::string_view record) {
    const std::size_t first = record.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    for (const NoteKind& kind : NOTE_KINDS)
        if (record[first] == kind.start.front()) return true;
    return false;
}

}  // namespace

void ResultsCapture::take_report_record(std::string_view record) {
    if (may_be_note(record)) {
        const std::string text = trimmed_text(record);
        for (const NoteKind& kind : NOTE_KINDS) {
            if (!std::string_view(text).starts_with(kind.start)) continue;
            std::size_t solution = results_.times.size();
            if (kind.after_solution && solution > 0) solution -= 1;
            Note note;
            note.solution = solution;
            // A tank's mark overprints its line, which says which tank.
            note.text = kind.start == "+" ? trimmed_text(last_record_) + " " + single_blanks(text.substr(1)) : text;
            results_.notes.push_back(std::move(note));
            return;
        }
    }
    // Kept as written (its room reused), made text only for a mark.
    last_record_.assign(record);
}

namespace {

// Whether the records of a layout may hold a note: their text outside the
// fields (blanks made single) holds the start of one, or a field of text
// (the title, a rule's name) could start one; or they are the tank line a
// FULL or EMPTY mark overprints, which the note names.
bool layout_may_note(const char* layout) {
    if (std::string_view(layout) == TANK_LINE_LAYOUT) return true;
    std::string text;
    bool quoted = false;
    for (const char* c = layout; *c != '\0'; ++c) {
        if (*c == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            text.push_back(*c);
        } else if (*c == 'A') {
            return true;
        }
    }
    text = trimmed_text(text);
    for (const NoteKind& kind : NOTE_KINDS)
        if (text.find(kind.start) != std::string::npos) return true;
    return false;
}

}  // namespace

bool ResultsCapture::needs_record(int unit, const char* layout) {
    if (unit != UNIT_REPORT) return false;
    LayoutSlot& slot = layout_slots_[(reinterpret_cast<std::uintptr_t>(layout) >> 3) % layout_slots_.size()];
    if (slot.layout != layout) slot = {layout, layout_may_note(layout)};
    return slot.needed;
}

void take_steady_solution(const Model& m, const Catalog& catalog, SteadySolution& s) {
    s.trials = m.solution_trials;
    s.converged = m.solution_converged;
    const std::size_t nj = std::size_t(catalog.junctions.count());
    s.junction_head.resize(nj);
    s.junction_pressure.resize(nj);
    s.junction_demand.resize(nj);
    for (std::size_t i = 0; i < nj; ++i) {
        const int j = catalog.junctions.rows[i];
        s.junction_head[i] = head_of(m, j);
        s.junction_pressure[i] = junction_pressure_of(m, j);
        s.junction_demand[i] = shown_demand_of(m, j);
    }
    const std::size_t np = std::size_t(catalog.pipes.count());
    s.pipe_flow.resize(np);
    for (std::size_t i = 0; i < np; ++i) {
        const double sign = catalog.pipe_reversed[i] ? -1.0 : 1.0;
        s.pipe_flow[i] = sign * shown_flow_of(m, catalog.pipes.rows[i]);
    }
}

}  // namespace hydran::lib
