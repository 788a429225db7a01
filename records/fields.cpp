#include "records/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hydran {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

namespace {

void fill_asterisks(char* out, int width) { std::memset(out, '*', size_t(width)); }

// Text made elsewhere, right-justified in the (blank) field, or asterisks
// when it is wider than the field.
void place_right_justified(char* out, const char* text, int len, int width) {
    if (len > width) return fill_asterisks(out, width);
    std::memcpy(out + (width - len), text, size_t(len));
}

constexpr int MOST_SCALED_DECIMALS = 12;
constexpr double SCALED_LIMIT = 4503599627370496.0;  // 2^52

// |value| * 10^d, exact in double arithmetic for d <= 12: a float has 24
// significant bits and 5^d at most 28 bits, so the product fits the 53
// bits of a double. Below 2^52 adding one half is exact too, and the
// floor of the sum is the value rounded half away from zero.
double scaled_magnitude(float value, int decimals) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5, 1e6,
                                         1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    return std::fabs(static_cast<double>(value)) * kPowers[decimals];
}

// Two decimal digits at a time halve the chain of divisions, each of
// which waits for the one before.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <typename Unsigned>
char* put_pair(char* at, Unsigned pair) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * pair, 2);
    return at;
}

// The field from the rounded magnitude, from the right: the d decimals,
// the point, the integer digits (none below 1) and the sign (none on a
// zero); asterisks as soon as they reach the left end of the field. Most
// values of a report fit 32 bits, whose divisions by a constant are
// cheaper than those of 64 bits.
template <typename Unsigned>
void format_scaled(char* out, Unsigned scaled, bool negative, int width, int decimals) {
    if (decimals >= width) return fill_asterisks(out, width);
    bool sign = negative && scaled != 0;
    char* at = out + width;
    int k = decimals;
    for (; k >= 2; k -= 2) {
        at = put_pair(at, scaled % 100);
        scaled /= 100;
    }
    if (k == 1) {
        *--at = char('0' + scaled % 10);
        scaled /= 10;
    }
    *--at = '.';
    for (; scaled >= 10; scaled /= 100) {
        if (at - out < 2) return fill_asterisks(out, width);
        at = put_pair(at, scaled % 100);
    }
    if (scaled != 0) {
        if (at == out) return fill_asterisks(out, width);
        *--at = char('0' + scaled);
    }
    if (sign) {
        if (at == out) return fill_asterisks(out, width);
        *--at = '-';
    }
}

// An integer from the right, as a real's integer digits are written.
template <typename Unsigned>
void format_magnitude(char* out, Unsigned magnitude, bool negative, int width) {
    char* const end = out + width;
    char* at = end;
    for (; magnitude >= 10; magnitude /= 100) {
        if (at - out < 2) return fill_asterisks(out, width);
        at = put_pair(at, magnitude % 100);
    }
    // The first digit; a zero only for the value zero.
    if (magnitude != 0 || at == end) {
        if (at == out) return fill_asterisks(out, width);
        *--at = char('0' + magnitude);
    }
    if (negative) {
        if (at == out) return fill_asterisks(out, width);
        *--at = '-';
    }
}

// Any float and any number of decimals, from the exact decimal expansion
// of the float: a float with binary exponent e has at most 24 - e digits
// after the point (149 for the smallest), so this precision loses nothing
// and rounding is decided on the true value, exact halves going away from
// zero. Only very large values and many decimals come here.
void format_exactly(char* out, float value, int width, int decimals) {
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
    int int_len = 1 + int(point - expansion);
    digits[0] = '0';
    std::copy(static_cast<const char*>(expansion), point, digits + 1);
    std::copy(point + 1, point + 1 + decimals, digits + int_len);
    int total = int_len + decimals;
    if (point[1 + decimals] >= '5') {
        int k = total - 1;
        while (digits[k] == '9') digits[k--] = '0';
        ++digits[k];
    }

    // No digit before the point below 1, and no sign on a zero.
    int int_begin = 0;
    while (int_begin < int_len && digits[int_begin] == '0') ++int_begin;
    bool is_zero = int_begin == int_len;
    for (int k = int_len; k < total && is_zero; ++k) is_zero = digits[k] == '0';
    char text[96];
    int len = 0;
    if (value < 0.0f && !is_zero) text[len++] = '-';
    for (int k = int_begin; k < int_len; ++k) text[len++] = digits[k];
    text[len++] = '.';
    for (int k = int_len; k < total; ++k) text[len++] = digits[k];
    place_right_justified(out, text, len, width);
}

}  // namespace

void format_integer_field(char* out, int64_t value, int width) {
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (magnitude <= UINT32_MAX) return format_magnitude(out, uint32_t(magnitude), value < 0, width);
    format_magnitude(out, magnitude, value < 0, width);
}

void format_real_field(char* out, float value, int width, int decimals) {
    if (!std::isfinite(value)) return fill_asterisks(out, width);
    if (decimals <= MOST_SCALED_DECIMALS) {
        double y = scaled_magnitude(value, decimals);
        if (y < SCALED_LIMIT) {
            // Non-negative: the conversion's truncation is the floor.
            auto scaled = static_cast<uint64_t>(y + 0.5);
            if (scaled <= UINT32_MAX)
                return format_scaled(out, uint32_t(scaled), value < 0.0f, width, decimals);
            return format_scaled(out, scaled, value < 0.0f, width, decimals);
        }
        // At least 2^52 once scaled: sixteen digits and the point, wider
        // than any field of the reports (the mark of a value without a
        // finite result among them).
        if (width < 17) return fill_asterisks(out, width);
    }
    format_exactly(out, value, width, decimals);
}

}  // namespace hydran
