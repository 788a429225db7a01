// Pumps: a useful power, or three head-flow points turned into a power or
// into the curve H = H1 - C q^n with its tangent beyond the third point.
#include <cmath>
#include <span>
#include <utility>

#include "network/card_layouts.h"
#include "network/input.h"
#include "network/input_checks.h"
#include "network/pump_curve.h"

namespace hydran {

namespace {

void write_not_suitable(Model& m, FileUnits& io, int number) {
    io.write(UNIT_REPORT, "(' PUMP DATA FOR LINE',I4,' IS NOT SUITABLE FOR NORMAL RUNS')",
             {number});
    m.stop_flag = 1;
}

void write_power_line(FileUnits& io, int number, float power) {
    io.write(UNIT_REPORT, "(' THERE IS A PUMP IN LINE',I4,' WITH USEFUL POWER =',F10.2)",
             {number, power});
}

bool all_finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Fits the curve through the second and third points. Points for which the
// curve is undefined (equal heads or flows, a zero flow, a logarithm of a
// non-positive number, a result that overflows) return false and leave a
// harmless straight curve through H1 in the slot, never a NaN.
bool fit_pump_curve(Model& m, int k, const PumpPoints& pt) {
    auto& t = m.PumpTable;
    float q2 = pt.q2 / m.flow_factor;
    float q3 = pt.q3 / m.flow_factor;
    t.power[k] = pt.q1 / m.flow_factor;
    t.shutoff_head[k] = pt.h1;
    t.max_flow[k] = all_finite({q3}) ? q3 : 0.0f;
    bool defined = pt.h1 != pt.h2 && pt.q2 != pt.q3 && pt.q2 != 0.0f && pt.q3 != 0.0f;
    float head_ratio = defined ? (pt.h1 - pt.h3) / (pt.h1 - pt.h2) : 0.0f;
    float flow_ratio = defined ? pt.q3 / pt.q2 : 0.0f;
    if (defined && head_ratio > 0.0f && flow_ratio > 0.0f) {
        float n = std::log(head_ratio) / std::log(flow_ratio);
        float c = (pt.h1 - pt.h2) / std::pow(q2, n);
        float s = -(n * c * std::pow(q3, n - 1.0f));
        float intercept = pt.h3 - s * q3;
        if (all_finite({n, c, s, intercept, t.power[k]}) && n != 0.0f) {
            t.exponent[k] = n;
            t.coef[k] = c;
            t.slope[k] = s;
            t.intercept[k] = intercept;
            return true;
        }
    }
    t.exponent[k] = 1.0f;
    t.coef[k] = 0.0f;
    t.slope[k] = 0.0f;
    t.intercept[k] = pt.h1;
    if (!all_finite({t.power[k]})) t.power[k] = 0.0f;
    return false;
}

// A curve of more than three points suits when its flows rise from point
// to point and its heads do not.
bool point_curve_suits(const PumpPoints& pt) {
    float head = pt.h3, flow = pt.q3;
    for (const auto& [h, q] : pt.further) {
        if (!all_finite({h, q}) || q <= flow || h > head) return false;
        head = h;
        flow = q;
    }
    return pt.q1 < pt.q2 && pt.q2 < pt.q3;
}

int point_count(const PumpPoints& pt) { return 3 + int(pt.further.size()); }

// The points of a curve of more than three points into the curve table
// for slot k, from entry `first` on (room for them made); its shut-off
// head and its last flow follow from them.
void put_point_curve(Model& m, int k, const PumpPoints& pt, int first) {
    auto& t = m.PumpTable;
    int at = first;
    auto put = [&](float h, float q) {
        m.PumpCurve.head[at] = h;
        m.PumpCurve.flow[at] = q / m.flow_factor;
        ++at;
    };
    put(pt.h1, pt.q1);
    put(pt.h2, pt.q2);
    put(pt.h3, pt.q3);
    for (const auto& [h, q] : pt.further) put(h, q);
    const int n = point_count(pt);
    t.curve_first[k] = first;
    t.curve_points[k] = n;
    t.shutoff_head[k] = point_curve_head(m, k, 0.0f);
    t.max_flow[k] = m.PumpCurve.flow[first + n - 1];
}

// Pump k's points after those of the curve table.
void store_point_curve(Model& m, int k, const PumpPoints& pt) {
    const int n = point_count(pt);
    const int first = m.curve_point_count + 1;
    m.grow(m.PumpCurve.flow, m.curve_point_count + n, "PUMP CURVES");
    m.grow(m.PumpCurve.head, m.curve_point_count + n, "PUMP CURVES");
    m.curve_point_count += n;
    put_point_curve(m, k, pt, first);
}

void write_further_points(FileUnits& io, int number, const PumpPoints& pt) {
    const auto& f = pt.further;
    for (std::size_t k = 0; k < f.size(); k += 3) {
        float values[6] = {};
        std::size_t count = 0;
        for (std::size_t j = k; j < f.size() && j < k + 3; ++j) {
            values[count++] = f[j][0];
            values[count++] = f[j][1];
        }
        io.write(UNIT_REPORT, "(' LINE',I4,' FURTHER POINTS:       ',3(F6.1,F10.1))",
                 {number, std::span<const float>(values, count)});
    }
}

// The further points of a curve, four to a record after the pump data
// record. A count that is no whole number of points reads none and does
// not suit.
bool read_further_points(FileUnits& io, float count, PumpPoints& pt) {
    if (count == 0.0f) return true;
    if (!(count > 0.0f && count <= float(COUNT_MAX)) || count != std::floor(count)) return false;
    const int n = int(count);
    for (int k = 0; k < n; k += 4) {
        float v[8] = {};
        io.read(UNIT_INPUT, card_layout::PUMP_POINTS, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        for (int j = 0; j < 4 && k + j < n; ++j) pt.further.push_back({v[2 * j], v[2 * j + 1]});
    }
    return true;
}

}  // namespace

int32_t read_pump_into_slot(Model& m, FileUnits& io, int slot, float field, int number,
                            int32_t type_code, bool echo) {
    PumpPoints pt;
    float further = 0.0f;
    bool counted = true;
    if (field <= 0.0f) {
        io.read(UNIT_INPUT, card_layout::PUMP_POINTS, {pt.h1, pt.q1, pt.h2, pt.q2, pt.h3, pt.q3, further});
        counted = read_further_points(io, further, pt);
    }
    const int32_t type = enter_pump_into_slot(m, io, slot, field, pt, number, type_code, echo);
    if (!counted) write_not_suitable(m, io, number);
    return type;
}

int32_t enter_pump_into_slot(Model& m, FileUnits& io, int slot, float field, const PumpPoints& pt, int number,
                             int32_t type_code, bool echo) {
    auto& t = m.PumpTable;
    t.power[slot] = field;
    t.exponent[slot] = 0.0f;
    const bool points = field <= 0.0f;
    for (auto [table, value] : {std::pair{&t.head1, pt.h1}, {&t.flow1, pt.q1}, {&t.head2, pt.h2},
                                {&t.flow2, pt.q2}, {&t.head3, pt.h3}, {&t.flow3, pt.q3}})
        (*table)[slot] = points ? value : 0.0f;
    if (field > 0.0f) {
        if (echo) write_power_line(io, number, field);
        return type_code;
    }
    bool unsuitable = pt.h2 > pt.h1 || pt.h3 > pt.h2;
    if (unsuitable) write_not_suitable(m, io, number);
    float power = (pt.h1 * pt.q1 + pt.h2 * pt.q2 + pt.h3 * pt.q3) /
                  (m.power_factor * 3.0f * m.flow_factor);
    t.power[slot] = power;
    if (field < -1.5f) {
        if (!all_finite({power})) {
            t.power[slot] = 0.0f;
            if (!unsuitable) write_not_suitable(m, io, number);
        }
        if (echo) write_power_line(io, number, t.power[slot]);
        return type_code;
    }
    t.curve_points[slot] = 0;
    const bool fitted = fit_pump_curve(m, slot, pt);
    if (!pt.further.empty()) {
        // Followed from point to point; the three-point law only marks a
        // curve pump.
        if (point_curve_suits(pt)) {
            store_point_curve(m, slot, pt);
        } else if (!unsuitable) {
            write_not_suitable(m, io, number);
        }
    } else if (!fitted && !unsuitable) {
        write_not_suitable(m, io, number);
    }
    if (type_code != 2) type_code = 1;
    if (echo) {
        io.write(UNIT_REPORT, "(' LINE',I4,' PUMP DATA (HEAD-FLOW):',3(F6.1,F10.1))",
                 {number, pt.h1, pt.q1, pt.h2, pt.q2, pt.h3, pt.q3});
        write_further_points(io, number, pt);
    }
    return type_code;
}

void enter_pump_speed(Model& m, int slot, float power, const PumpPoints& pt) {
    auto& t = m.PumpTable;
    if (power > 0.0f) {
        t.power[slot] = power;
        t.exponent[slot] = 0.0f;
        return;
    }
    for (auto [table, value] : {std::pair{&t.head1, pt.h1}, {&t.flow1, pt.q1}, {&t.head2, pt.h2},
                                {&t.flow2, pt.q2}, {&t.head3, pt.h3}, {&t.flow3, pt.q3}})
        (*table)[slot] = value;
    fit_pump_curve(m, slot, pt);
    if (pt.further.empty()) {
        t.curve_points[slot] = 0;
        return;
    }
    // The same curve at another speed: its points where they were, so that
    // speed after speed does not fill the curve table.
    if (t.curve_points[slot] == point_count(pt))
        put_point_curve(m, slot, pt, t.curve_first[slot]);
    else
        store_point_curve(m, slot, pt);
}

void read_pump(Model& m, FileUnits& io, int i, float field, int number) {
    int k = m.add_pump();
    m.PipeTable.pump_index[i] = k;
    if (m.PipeTable.type_code[i] != 2) m.PipeTable.type_code[i] = 0;
    m.PipeTable.type_code[i] =
        read_pump_into_slot(m, io, k, field, number, m.PipeTable.type_code[i], m.echo_level == 0);
}

}  // namespace hydran
