// Writes a CardSet with the same layouts the program reads it with, so the
// file says exactly what the program will take from it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "inp/card_set.h"
#include "network/card_layouts.h"
#include "records/layout.h"
#include "records/record.h"

namespace hydran::inp {
namespace {

// A real as the record engine writes it with `decimals` decimals: no digit
// before the point when it rounds below 1, no minus sign when it rounds to
// zero, and always the point, which decides the value when it is read.
std::string real_text(double v, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    if (s.find_first_not_of("0.") == std::string::npos) negative = false;
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    if (decimals == 0) s += '.';
    return negative ? "-" + s : s;
}

// Within the layout's own decimals a value reads back as itself when it
// stays within this part of itself (1234.567 ft written 1234.57 is the same
// length); 0.0001 written .00 is not.
constexpr double SAME_VALUE = 1.0e-4;

// The value a field's text reads as, as strtod reads it (blanks before
// it, a sign, digits, an exponent; 0 for none), without strtod's locale and
// copy: every real field of a card set is read back once as it is written.
double value_of_field(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    text.remove_prefix(first);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    double back = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), back).ec != std::errc()) return 0;
    return negative ? -back : back;
}

bool reads_as(std::string_view text, float v, double tolerance) {
    if (text.find('*') != std::string_view::npos) return false;
    const double back = value_of_field(text);
    return std::fabs(back - double(v)) <= tolerance * std::fabs(double(v));
}

// The text of `v` for a field of `width` columns whose layout gives
// `decimals` decimals, when the layout's own text would not read back as
// `v`: with more decimals where the field has room (the fewest that read
// back as the value itself), or with fewer where the value is too wide for
// them. Empty when no text of the field holds the value.
std::string fitted_real(float v, int width, int decimals) {
    std::vector<int> tries;
    for (int d = decimals + 1; d <= width - 2; ++d) tries.push_back(d);
    for (int d = decimals - 1; d >= 0; --d) tries.push_back(d);
    std::string best;
    double best_error = 0;
    for (int d : tries) {
        std::string text = real_text(v, d);
        if (int(text.size()) > width) continue;
        double back = std::strtod(text.c_str(), nullptr);
        if (float(back) == v) return text;
        double error = std::fabs(back - double(v));
        if (best.empty() || error < best_error) best = text, best_error = error;
    }
    if (reads_as(best, v, SAME_VALUE) || !(std::fabs(v) < 1.0f)) return reads_as(best, v, SAME_VALUE) ? best : std::string();
    // A value too small for the field's decimals (the kinematic viscosity
    // of a fluid far thinner than water) in the exponent form the record
    // engine also reads: 1.2100E-10.
    for (int digits = width - 7; digits >= 0; --digits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", digits, double(v));
        std::string text = buf;
        if (int(text.size()) <= width && reads_as(text, v, SAME_VALUE)) return text;
    }
    return std::string();
}

// Each real field of a one-record write that would not read back as its
// value is written again by fitted_real(), right-justified in its columns.
void fit_real_fields(const Layout& layout, std::initializer_list<Out> items, std::string& record) {
    if (record.find('\n') != std::string::npos) return;
    size_t column = 0;
    auto item = items.begin();
    for (const Desc& d : layout.descs) {
        if (item == items.end()) break;
        if (d.kind == DescKind::Slash) return;
        // A single code character (the control record's node field code)
        // is stepped over; runs of text hold no real to fit.
        if (d.kind == DescKind::Chars) {
            if (item->kind() != Out::Kind::Chars || item->count() != 1 || d.w == 0) return;
            column += d.w;
            ++item;
            continue;
        }
        if (d.kind == DescKind::Text) {
            column += d.text_len;
            continue;
        }
        if (d.kind == DescKind::Skip) {
            column += d.w;
            continue;
        }
        if (item->kind() != Out::Kind::Int && item->kind() != Out::Kind::Real) return;
        if (d.kind == DescKind::Real && item->kind() == Out::Kind::Real && column + d.w <= record.size()) {
            float v = item->real_value();
            if (!reads_as(std::string_view(record).substr(column, d.w), v, SAME_VALUE)) {
                std::string text = fitted_real(v, d.w, d.d);
                if (!text.empty()) record.replace(column, d.w, std::string(d.w - text.size(), ' ') + text);
            }
        }
        column += d.w;
        ++item;
    }
}

// True when a numeric field of the records holds the record engine's mark
// of a value too wide for it (the field filled with '*'). Text fields are
// the user's words: a title may hold an asterisk.
bool numeric_field_overflows(const Layout& layout, const std::string& records) {
    size_t k = 0;
    for (size_t start = 0; start < records.size();) {
        size_t end = records.find('\n', start);
        if (end == std::string::npos) end = records.size();
        size_t column = start;
        for (; k < layout.descs.size() && column < end; ++k) {
            const Desc& d = layout.descs[k];
            if (d.kind == DescKind::Slash) {
                ++k;
                break;
            }
            const size_t width = d.kind == DescKind::Text ? d.text_len : d.w;
            const bool numeric = d.kind == DescKind::Int || d.kind == DescKind::Real;
            if (numeric && records.substr(column, std::min(width, end - column)).find('*') != std::string::npos)
                return true;
            column += width;
        }
        if (k >= layout.descs.size()) k = layout.restart;
        start = end + 1;
    }
    return false;
}

class Writer {
public:
    explicit Writer(std::string& text) : text_(text) {}

    void add(const char* layout, std::initializer_list<Out> items) {
        std::string& records = formatter_.format(layout, items);
        const Layout& parsed = parsed_layout(layout);
        fit_real_fields(parsed, items, records);
        if (error_.empty() && numeric_field_overflows(parsed, records))
            error_ = "a value does not fit its field: " + records;
        text_ += records;
        text_ += '\n';
    }
    void blank() { text_ += '\n'; }
    const std::string& error() const { return error_; }

private:
    // The writer's layouts are the few named in network/card_layouts.h:
    // each is parsed once, not once a record.
    const Layout& parsed_layout(const char* text) {
        for (const auto& [known, layout] : layouts_)
            if (known == text) return layout;
        Layout layout;
        std::string error;
        if (!parse_layout(text, layout, &error)) throw std::logic_error("card layout " + std::string(text) + ": " + error);
        layouts_.emplace_back(text, std::move(layout));
        return layouts_.back().second;
    }

    std::string& text_;
    RecordFormatter formatter_;
    std::string error_;
    std::deque<std::pair<const char*, Layout>> layouts_;
};

void write_control(Writer& w, const CardSet& s, bool wide, bool unbounded) {
    if (unbounded) {
        w.add(card_layout::CONTROL_UNBOUNDED,
              {s.eps ? 1 : 0, s.unit_code, int(s.pipes.size()), int(s.junctions.size()), int(s.prvs.size()), 0,
               s.echo_level, 0, s.max_trials, s.accuracy, s.specific_gravity, s.viscosity, 0, 1});
    } else if (wide) {
        const char code[] = {card_layout::WIDE_NODES_CODE, '\0'};
        w.add(card_layout::CONTROL_WIDE,
              {s.eps ? 1 : 0, Out::chars(code, 1), s.unit_code, int(s.pipes.size()),
               int(s.junctions.size()), int(s.prvs.size()), 0, s.echo_level, 0, s.max_trials, s.accuracy,
               s.specific_gravity, s.viscosity, 0, 1});
    } else {
        w.add(card_layout::CONTROL,
              {s.eps ? 1 : 0, s.unit_code, int(s.pipes.size()), int(s.junctions.size()),
               int(s.prvs.size()), 0, s.echo_level, 0, s.max_trials, s.accuracy, s.specific_gravity,
               s.viscosity, 0, 1});
    }
    for (const std::string& line : s.title) {
        std::string padded = line.substr(0, 80);
        padded.resize(80, ' ');
        w.add(card_layout::TITLE, {Out::chars(padded.c_str(), 4, 20)});
    }
}

void write_prvs(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    // Four PRVs a record.
    for (size_t k = 0; k < s.prvs.size(); k += 4) {
        const CardPrv* p = &s.prvs[k];
        size_t n = std::min<size_t>(4, s.prvs.size() - k);
        const char* const layout = layouts.prvs;
        if (n == 4)
            w.add(layout, {p[0].junction, p[0].line, p[0].grade, p[1].junction, p[1].line,
                           p[1].grade, p[2].junction, p[2].line, p[2].grade, p[3].junction,
                           p[3].line, p[3].grade});
        else if (n == 3)
            w.add(layout, {p[0].junction, p[0].line, p[0].grade, p[1].junction, p[1].line,
                           p[1].grade, p[2].junction, p[2].line, p[2].grade});
        else if (n == 2)
            w.add(layout, {p[0].junction, p[0].line, p[0].grade, p[1].junction, p[1].line,
                           p[1].grade});
        else
            w.add(layout, {p[0].junction, p[0].line, p[0].grade});
    }
}

// (value, value) pairs four to a record of `layout` (8F10.2, 8F10.3), the last
// record holding only the pairs left.
template <typename Pair>
void write_pairs(Writer& w, const char* layout, const std::vector<Pair>& pairs, size_t first = 0) {
    for (size_t k = first; k < pairs.size(); k += 4) {
        const size_t n = std::min<size_t>(4, pairs.size() - k);
        auto v = [&](size_t j, int c) {
            if (j >= n) return 0.0;
            return c == 0 ? double(std::get<0>(pairs[k + j])) : double(std::get<1>(pairs[k + j]));
        };
        if (n == 4)
            w.add(layout, {v(0, 0), v(0, 1), v(1, 0), v(1, 1), v(2, 0), v(2, 1), v(3, 0), v(3, 1)});
        else if (n == 3)
            w.add(layout, {v(0, 0), v(0, 1), v(1, 0), v(1, 1), v(2, 0), v(2, 1)});
        else if (n == 2)
            w.add(layout, {v(0, 0), v(0, 1), v(1, 0), v(1, 1)});
        else
            w.add(layout, {v(0, 0), v(0, 1)});
    }
}

// A pump curve followed from point to point: the pump data record with the
// number of further points in columns 61-70, then those points, four to a
// record.
void write_point_curve(Writer& w, const CardPipe& p) {
    const auto& pt = p.points;
    w.add(card_layout::PUMP_POINTS, {pt[0][0], pt[0][1], pt[1][0], pt[1][1], pt[2][0], pt[2][1],
                                     double(pt.size() - 3)});
    write_pairs(w, card_layout::PUMP_POINTS, pt, 3);
}

// A pipe record with its pump data records.
void write_pipe_record(Writer& w, const CardPipe& p, const card_layout::RecordLayouts& layouts) {
    w.add(layouts.pipe,
          {p.type_code, p.node1, p.node2, p.length, p.diameter, p.roughness, p.minor_k,
           p.pump_field, p.fixed_grade, p.number});
    const auto& pt = p.points;
    if (p.pump_field < 0 && pt.size() == 3)
        w.add(card_layout::PUMP_POINTS, {pt[0][0], pt[0][1], pt[1][0], pt[1][1], pt[2][0], pt[2][1]});
    if (p.pump_field < 0 && pt.size() > 3) write_point_curve(w, p);
}

void write_pipes(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    for (const CardPipe& p : s.pipes) write_pipe_record(w, p, layouts);
}

void write_junctions(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    for (const CardJunction& j : s.junctions)
        w.add(layouts.junction, {j.demand, j.elevation, j.number});
    w.blank();  // ends the junction records
}

void write_list(Writer& w, const std::vector<int>& list, const card_layout::RecordLayouts& layouts) {
    for (size_t k = 0; k < list.size(); k += 16) {
        size_t n = std::min<size_t>(16, list.size() - k);
        std::span<const int32_t> run(list.data() + k, n);
        w.add(layouts.number_list, {run});
    }
}

// The valve records after the selection lists, a GPV's curve after its
// record, four points to a record.
void write_valves(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    for (const CardValve& v : s.valves) {
        if (v.kind != CARD_VALVE_GPV) {
            w.add(layouts.valve, {v.pipe, v.kind, v.setting});
            continue;
        }
        w.add(layouts.valve, {v.pipe, v.kind, 0.0, int(v.curve.size())});
        write_pairs(w, card_layout::VALVE_CURVE_POINTS, v.curve);
    }
}

void write_eps_records(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    // Without switch timing, the cut-off code and rules the record ends
    // after the switch count, as in every file written before the columns
    // existed.
    if (!s.rules.empty())
        w.add(layouts.eps, {s.duration, s.period, int(s.tanks.size()), int(s.fixed_demands.size()),
                            int(s.switches.size()), s.switch_timing ? 1 : 0, s.cut_off_goes_on ? 1 : 0,
                            int(s.rules.size()), s.rule_step});
    else if (s.cut_off_goes_on)
        w.add(layouts.eps, {s.duration, s.period, int(s.tanks.size()), int(s.fixed_demands.size()),
                            int(s.switches.size()), s.switch_timing ? 1 : 0, 1});
    else if (s.switch_timing)
        w.add(layouts.eps, {s.duration, s.period, int(s.tanks.size()), int(s.fixed_demands.size()),
                            int(s.switches.size()), 1});
    else
        w.add(layouts.eps, {s.duration, s.period, int(s.tanks.size()), int(s.fixed_demands.size()),
                            int(s.switches.size())});
    for (const CardTank& t : s.tanks) {
        if (t.curve.empty()) {
            w.add(layouts.tank, {t.pipe, t.max_elevation, t.min_elevation, t.diameter});
            continue;
        }
        // A volume curve: its number of points after the external flow,
        // then the points four to a record.
        w.add(layouts.tank, {t.pipe, t.max_elevation, t.min_elevation, t.diameter, 0.0, int(t.curve.size())});
        write_pairs(w, card_layout::VOLUME_POINTS, t.curve);
    }
    write_list(w, s.fixed_demands, layouts);
    for (const CardSwitch& sw : s.switches)
        w.add(layouts.switch_record, {sw.pipe, sw.junction, sw.type, sw.value1, sw.value2});
    for (const CardRule& r : s.rules) {
        w.add(layouts.rule, {int(r.conditions.size()), int(r.then_actions.size()), int(r.else_actions.size()),
                             r.priority, r.kind});
        for (const CardCondition& c : r.conditions)
            w.add(layouts.rule_condition, {c.joined_by_or, c.subject, c.number, c.relation, c.value, c.clock_start});
        for (const auto* list : {&r.then_actions, &r.else_actions})
            for (const CardAction& a : *list) w.add(layouts.rule_action, {a.pipe, a.code, a.value});
    }
}

void write_simulation_record(Writer& w, double time, const CardChangeSet* next,
                             const card_layout::RecordLayouts& layouts) {
    int demands = next ? int(next->demands.size()) : 0;
    int lines = next ? int(next->lines.size()) : 0;
    int grades = next ? int(next->grades.size() + next->full_pipes.size()) : 0;
    double factor = next ? next->demand_factor : 1.0;
    w.add(layouts.simulation, {time, demands, lines, grades, 0, factor, 0.0, 0});
}

void write_change_sets(Writer& w, const CardSet& s, const card_layout::RecordLayouts& layouts) {
    for (size_t k = 0; k < s.changes.size(); ++k) {
        const CardChangeSet& c = s.changes[k];
        write_simulation_record(w, c.time, &c, layouts);
        for (const auto& [junction, demand] : c.demands) w.add(layouts.number_and_value, {junction, demand});
        write_list(w, c.lines, layouts);
        for (const auto& [pipe, grade] : c.grades) w.add(layouts.pipe_change, {pipe, grade});
        // A change value of 0 asks for the full pipe record that follows.
        for (const CardPipe& p : c.full_pipes) {
            w.add(layouts.pipe_change, {p.number, 0.0});
            write_pipe_record(w, p, layouts);
        }
    }
    write_simulation_record(w, -2.0, nullptr, layouts);  // ends the run
}

// A count of the set against the five-column count fields of a data file.
void check_count_fits(std::vector<std::string>& misfits, std::size_t count, const std::string& what) {
    if (count > std::size_t(card_layout::MAX_NUMBER_FIELD))
        misfits.push_back(std::to_string(count) + " " + what + " do not fit a card set: its count fields hold at most " +
                          std::to_string(card_layout::MAX_NUMBER_FIELD));
}

// The highest number of the set against the fields that name it.
void check_number_fits(std::vector<std::string>& misfits, int number, int limit, const std::string& what,
                       const char* fields) {
    if (number > limit)
        misfits.push_back(what + " " + std::to_string(number) + " does not fit a card set: its " + fields +
                          " hold at most " + std::to_string(limit));
}

}  // namespace

bool needs_wide_nodes(const CardSet& s) {
    for (const CardPipe& p : s.pipes)
        if (p.node1 > card_layout::MAX_FIRST_NODE) return true;
    return false;
}

std::vector<std::string> card_format_misfits(const CardSet& s) {
    std::vector<std::string> misfits;
    check_count_fits(misfits, s.pipes.size(), "pipes");
    check_count_fits(misfits, s.junctions.size(), "junctions");
    check_count_fits(misfits, s.prvs.size(), "PRVs");
    check_count_fits(misfits, s.tanks.size(), "tanks");
    check_count_fits(misfits, s.fixed_demands.size(), "fixed demand junctions");
    check_count_fits(misfits, s.switches.size(), "pressure switches");
    check_count_fits(misfits, s.valves.size(), "valves");
    check_count_fits(misfits, s.rules.size(), "rules and controls");
    std::size_t most_lines = 0;
    for (const CardChangeSet& c : s.changes) most_lines = std::max(most_lines, c.lines.size());
    check_count_fits(misfits, most_lines, "lines opened or closed at one time");
    int highest_node = 0, highest_pipe = 0;
    for (const CardJunction& j : s.junctions) highest_node = std::max(highest_node, j.number);
    for (const CardPipe& p : s.pipes) highest_pipe = std::max(highest_pipe, p.number);
    check_number_fits(misfits, highest_node, card_layout::MAX_FIRST_NODE_WIDE, "junction number", "node fields");
    check_number_fits(misfits, highest_pipe, card_layout::MAX_NUMBER_FIELD, "pipe number", "number fields");
    return misfits;
}

bool write_card_images(const CardSet& s, std::string& text, std::string& error, RecordFields fields) {
    Writer w(text);
    const bool unbounded = fields == RecordFields::Unbounded;
    const bool wide = !unbounded && needs_wide_nodes(s);
    const card_layout::RecordLayouts& layouts = card_layout::record_layouts(unbounded, wide);
    write_control(w, s, wide, unbounded);
    write_prvs(w, s, layouts);
    write_pipes(w, s, layouts);
    write_junctions(w, s, layouts);
    // Option record: every result or the selection, no tables, the code of
    // the INP format's head-loss laws when asked for, that of
    // pressure-driven demands, whose record follows it, and the count of
    // valve records (a record without them ends before).
    const int law = s.inp_head_loss ? 1 : 0, pressure = s.pressure_demands ? 1 : 0;
    const int valves = int(s.valves.size());
    if (s.output_selection && valves > 0)
        w.add(layouts.number_list,
              {1, 0, int(s.selected_pipes.size()), int(s.selected_junctions.size()), 0, 0, law, pressure, valves});
    else if (s.output_selection)
        w.add(layouts.number_list,
              {1, 0, int(s.selected_pipes.size()), int(s.selected_junctions.size()), 0, 0, law, pressure});
    else if (valves > 0)
        w.add(layouts.number_list, {0, 0, 0, 0, 0, 0, law, pressure, valves});
    else if (s.pressure_demands)
        w.add(layouts.number_list, {0, 0, 0, 0, 0, 0, law, 1});
    else if (s.inp_head_loss)
        w.add(layouts.number_list, {0, 0, 0, 0, 0, 0, 1});
    else
        w.blank();
    if (s.pressure_demands)
        w.add(card_layout::PRESSURE_DEMAND,
              {s.pressure_exponent, s.minimum_pressure_head, s.required_pressure_head});
    if (s.output_selection) {
        write_list(w, s.selected_pipes, layouts);
        write_list(w, s.selected_junctions, layouts);
    }
    write_valves(w, s, layouts);
    if (s.eps) write_eps_records(w, s, layouts);
    write_change_sets(w, s, layouts);
    error = w.error();
    return error.empty();
}

}  // namespace hydran::inp
