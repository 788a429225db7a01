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
    char text[32];
    int len = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    write_right_justified(record, text, len, width);
}

void write_real_field(std::string& record, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        write_asterisks(record, width);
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

    // Integer part without leading zeros: nothing before the point below 1.
    int int_begin = 0;
    int int_end = 1 + int_len;
    while (int_begin < int_end && digits[int_begin] == '0') ++int_begin;
    bool is_zero = int_begin == int_end;
    for (int k = int_end; k < total && is_zero; ++k) is_zero = digits[k] == '0';

    char text[96];
    int len = 0;
    if (value < 0.0f && !is_zero) text[len++] = '-';
    for (int k = int_begin; k < int_end; ++k) text[len++] = digits[k];
    text[len++] = '.';
    for (int k = int_end; k < total; ++k) text[len++] = digits[k];
    write_right_justified(record, text, len, width);
}

}  // namespace hydran
