#include "tests/records/reference_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hydran::reference {

namespace {

void write_asterisks(std::string& record, int width) { record.append(size_t(width), '*'); }

void write_right_justified(std::string& record, const char* text, int len, int width) {
    if (len > width) {
        write_asterisks(record, width);
        return;
    }
    record.append(size_t(width - len), ' ');
    record.append(text, size_t(len));
}

}  // namespace

void write_integer_field(std::string& record, int64_t value, int width) {
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    write_right_justified(record, p, int(end - p), width);
}

namespace {

// The rounded magnitude |value| * 10^d as an integer, when that is exact in
// double arithmetic: a float has 24 significant bits and 5^d at most 28
// bits for d <= 12, so the product is exact, and below 2^52 adding one
// half is exact too; the floor is then the value rounded half away from
// zero. Returns false when the value is too large for this.
bool scaled_rounded(float value, int decimals, uint64_t& scaled) {
    if (decimals > 12) return false;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5, 1e6,
                                         1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    double y = std::fabs(static_cast<double>(value)) * kPowers[decimals];
    if (!(y < 4503599627370496.0)) return false;  // 2^52
    scaled = static_cast<uint64_t>(std::floor(y + 0.5));
    return true;
}

void write_fixed(std::string& record, bool negative, const char* digits, int int_len,
                 int decimals, int width) {
    // No digit before the point below 1, and no sign on a zero.
    int int_begin = 0;
    while (int_begin < int_len && digits[int_begin] == '0') ++int_begin;
    bool is_zero = int_begin == int_len;
    for (int k = int_len; k < int_len + decimals && is_zero; ++k) is_zero = digits[k] == '0';
    char text[96];
    int len = 0;
    if (negative && !is_zero) text[len++] = '-';
    for (int k = int_begin; k < int_len; ++k) text[len++] = digits[k];
    text[len++] = '.';
    for (int k = int_len; k < int_len + decimals; ++k) text[len++] = digits[k];
    write_right_justified(record, text, len, width);
}

}  // namespace

void write_real_field(std::string& record, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        write_asterisks(record, width);
        return;
    }
    bool negative = value < 0.0f;
    uint64_t scaled = 0;
    if (scaled_rounded(value, decimals, scaled)) {
        // Digits of the scaled value, at least d + 1 of them.
        char digits[32];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = char('0' + scaled % 10);
            scaled /= 10;
        } while (scaled != 0);
        while (end - p < decimals + 1) *--p = '0';
        int total = int(end - p);
        write_fixed(record, negative, p, total - decimals, decimals, width);
        return;
    }
    // The exact decimal expansion of the float: a float with binary
    // exponent e has at most 24 - e digits after the point (149 for the
    // smallest), so this precision loses nothing and rounding below is
    // decided on the true value, with exact halves going away from zero.
    double magnitude = std::fabs(static_cast<double>(value));
    int exp2 = 0;
    std::frexp(magnitude, &exp2);
    int exact_digits = std::clamp(24 - exp2, 0, 150);
    int precision = std::max(decimals + 1, exact_digits);
    char expansion[256];
    std::snprintf(expansion, sizeof expansion, "%.*f", precision, magnitude);

    // digits = integer digits followed by the first d decimals, with one
    // spare place in front for a carry.
    char digits[80];
    const char* point = expansion;
    while (*point != '.') ++point;
    int int_len = int(point - expansion);
    digits[0] = '0';
    std::copy(static_cast<const char*>(expansion), point, digits + 1);
    std::copy(point + 1, point + 1 + decimals, digits + 1 + int_len);
    int total = 1 + int_len + decimals;
    if (point[1 + decimals] >= '5') {
        int k = total - 1;
        while (digits[k] == '9') digits[k--] = '0';
        ++digits[k];
    }

    write_fixed(record, negative, digits, 1 + int_len, decimals, width);
}

}  // namespace hydran::reference
