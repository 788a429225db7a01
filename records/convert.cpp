#include "records/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hydran {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void write_asterisks(std::string& record, int width) { record.append(size_t(width), '*'); }

void write_right_justified(std::string& record, const char* text, int len, int width) {
    if (len > width) {
        write_asterisks(record, width);
        return;
    }
    record.append(size_t(width - len), ' ');
    record.append(text, size_t(len));
}

// The usual data field (at most 7 significant digits, a power of ten up to
// 10): the digits and the power of ten are exact floats, so one float
// multiply or divide gives the correctly rounded value, the same as strtof
// gives, at a fraction of its cost. Returns false for any other field.
bool exact_small_decimal(const char* int_digits, size_t int_len, const char* frac_digits,
                         size_t frac_len, long exponent, bool negative, float& value) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                        1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    uint64_t m = 0;
    int significant = 0;
    auto take = [&](char c) {
        if (m == 0 && c == '0') return true;
        m = m * 10 + uint64_t(c - '0');
        return ++significant <= 18;
    };
    for (size_t k = 0; k < int_len; ++k) {
        if (!take(int_digits[k])) return false;
    }
    for (size_t k = 0; k < frac_len; ++k) {
        if (!take(frac_digits[k])) return false;
    }
    long e10 = exponent - long(frac_len);
    if (m == 0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    while (m % 10 == 0) {
        m /= 10;
        ++e10;
    }
    if (m >= (uint64_t(1) << 24) || e10 < -10 || e10 > 10) return false;
    float v = e10 >= 0 ? float(m) * kPowers[e10] : float(m) / kPowers[-e10];
    value = negative ? -v : v;
    return true;
}

}  // namespace

FieldStatus read_integer_field(std::string_view field, int64_t& value) {
    bool negative = false;
    bool any_sign = false;
    bool any_digit = false;
    int significant = 0;
    int64_t v = 0;
    for (char c : field) {
        if (is_blank(c)) continue;
        if ((c == '+' || c == '-') && !any_sign && !any_digit) {
            any_sign = true;
            negative = (c == '-');
        } else if (is_digit(c)) {
            any_digit = true;
            if (v != 0 || c != '0') ++significant;
            if (significant > 18) return FieldStatus::OutOfRange;
            v = v * 10 + (c - '0');
        } else {
            return FieldStatus::NotANumber;
        }
    }
    // A lone sign is a typing slip, not a zero.
    if (any_sign && !any_digit) return FieldStatus::NotANumber;
    value = negative ? -v : v;
    return FieldStatus::Ok;
}

FieldStatus read_real_field(std::string_view field, int decimals, float& value) {
    // The field without blanks; a real field of more than 60 characters
    // that are not blanks is not a number the program would write.
    char clean[64];
    size_t n = 0;
    for (char c : field) {
        if (is_blank(c)) continue;
        if (n + 1 >= sizeof clean) return FieldStatus::NotANumber;
        clean[n++] = c;
    }
    if (n == 0) {
        value = 0.0f;
        return FieldStatus::Ok;
    }

    size_t i = 0;
    bool negative = false;
    if (clean[i] == '+' || clean[i] == '-') negative = clean[i++] == '-';
    size_t int_start = i;
    while (i < n && is_digit(clean[i])) ++i;
    size_t int_end = i;
    bool has_point = false;
    size_t frac_start = i, frac_end = i;
    if (i < n && clean[i] == '.') {
        has_point = true;
        frac_start = ++i;
        while (i < n && is_digit(clean[i])) ++i;
        frac_end = i;
    }
    if (int_end == int_start && frac_end == frac_start) return FieldStatus::NotANumber;

    long exponent = 0;
    if (i < n) {
        char c = clean[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') c = clean[++i];
        if (i >= n) return FieldStatus::NotANumber;
        bool exp_negative = false;
        if (c == '+' || c == '-') {
            exp_negative = c == '-';
            ++i;
        }
        if (i >= n) return FieldStatus::NotANumber;
        while (i < n && is_digit(clean[i])) {
            exponent = std::min(exponent * 10 + (clean[i] - '0'), 99999L);
            ++i;
        }
        if (i < n) return FieldStatus::NotANumber;
        if (exp_negative) exponent = -exponent;
    }
    // Without a point the last d digits are the decimals.
    if (!has_point) exponent -= decimals;

    if (exact_small_decimal(clean + int_start, int_end - int_start, clean + frac_start,
                            frac_end - frac_start, exponent, negative, value)) {
        return FieldStatus::Ok;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s%.*s.%.*se%ld", negative ? "-" : "",
                  int(int_end - int_start), clean + int_start, int(frac_end - frac_start),
                  clean + frac_start, exponent);
    float v = std::strtof(text, nullptr);
    if (!std::isfinite(v)) return FieldStatus::OutOfRange;
    value = v;
    return FieldStatus::Ok;
}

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

}  // namespace hydran
