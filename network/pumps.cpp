// Pumps: a useful power, or three head-flow points turned into a power or
// into the curve H = H1 - C q^n with its tangent beyond the third point.
#include <cmath>
#include <utility>

#include "network/card_layouts.h"
#include "network/input.h"
#include "network/input_checks.h"

namespace hydran {

namespace {

void write_not_suitable(Model& m, Units& io, int number) {
    io.write(UNIT_REPORT, "(' PUMP DATA FOR LINE',I4,' IS NOT SUITABLE FOR NORMAL RUNS')",
             {number});
    m.stop_flag = 1;
}

void write_power_line(Units& io, int number, float power) {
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

}  // namespace

int32_t read_pump_into_slot(Model& m, Units& io, int slot, float field, int number,
                            int32_t type_code, bool echo) {
    PumpPoints pt;
    if (field <= 0.0f) io.read(UNIT_INPUT, card_layout::PUMP_POINTS, {pt.h1, pt.q1, pt.h2, pt.q2, pt.h3, pt.q3});
    return enter_pump_into_slot(m, io, slot, field, pt, number, type_code, echo);
}

int32_t enter_pump_into_slot(Model& m, Units& io, int slot, float field, const PumpPoints& pt, int number,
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
    if (!fit_pump_curve(m, slot, pt) && !unsuitable) write_not_suitable(m, io, number);
    if (type_code != 2) type_code = 1;
    if (echo)
        io.write(UNIT_REPORT, "(' LINE',I4,' PUMP DATA (HEAD-FLOW):',3(F6.1,F10.1))",
                 {number, pt.h1, pt.q1, pt.h2, pt.q2, pt.h3, pt.q3});
    return type_code;
}

void read_pump(Model& m, Units& io, int i, float field, int number) {
    int k = m.add_pump();
    m.PipeTable.pump_index[i] = k;
    if (m.PipeTable.type_code[i] != 2) m.PipeTable.type_code[i] = 0;
    m.PipeTable.type_code[i] =
        read_pump_into_slot(m, io, k, field, number, m.PipeTable.type_code[i], m.echo_level == 0);
}

}  // namespace hydran
