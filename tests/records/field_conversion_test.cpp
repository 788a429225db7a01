// The engine formats numeric fields straight into the record. Every field
// must come out character for character as the first, text-appending
// conversion made it (kept in reference_fields.cpp): a table of the field
// shapes the program's layouts use, each run over random floats of every
// magnitude and sign, rounding ties and their neighbours, values at the
// edge of the field's width, and the values that are not numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "records/fields.h"
#include "tests/records/reference_fields.h"

namespace hydran {
namespace {

struct Shape {
    int width;
    int decimals;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << "F" << s.width << "." << s.decimals; }

std::string shape_name(const ::testing::TestParamInfo<Shape>& info) {
    std::string name = "F";
    name += std::to_string(info.param.width);
    name += '_';
    name += std::to_string(info.param.decimals);
    return name;
}

std::string direct_real(float v, const Shape& s) {
    std::string out(size_t(s.width), ' ');  // a field of the record is blank
    format_real_field(out.data(), v, s.width, s.decimals);
    return out;
}

std::string reference_real(float v, const Shape& s) {
    std::string out;
    reference::write_real_field(out, v, s.width, s.decimals);
    return out;
}

// The values a field of this shape is tried with.
std::vector<float> real_values(const Shape& s, unsigned seed) {
    std::vector<float> values = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1e30f, -1e30f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
    };
    std::mt19937 random(seed);
    // Any bit pattern: every exponent, denormals, NaNs and infinities.
    std::uniform_int_distribution<uint32_t> bits;
    for (int n = 0; n < 20000; ++n) values.push_back(std::bit_cast<float>(bits(random)));
    // Numbers of the size a report shows, both signs.
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 50);
    for (int n = 0; n < 40000; ++n) values.push_back(std::ldexp(mantissa(random), exponent(random)));
    // Halves of the last decimal (ties when the float is exact, else just
    // either side of one) and the floats next to them.
    double unit = std::pow(10.0, -s.decimals);
    std::uniform_int_distribution<int64_t> steps(-2000000, 2000000);
    for (int n = 0; n < 20000; ++n) {
        float tie = static_cast<float>((double(steps(random)) + 0.5) * unit);
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0f));
        values.push_back(std::nextafter(tie, 2.0f * tie));
    }
    // Small integers and their halves: exact ties at every decimal count.
    for (int k = -64; k <= 64; ++k) values.push_back(float(k) / 8.0f);
    // At the edge of the width: the largest magnitudes that fit, with and
    // without a sign, and those that round up past them.
    for (int digits = 0; digits <= s.width; ++digits) {
        double edge = std::pow(10.0, digits) - 0.5 * unit;
        for (double e : {edge, -edge}) {
            float f = static_cast<float>(e);
            values.push_back(f);
            values.push_back(std::nextafter(f, 0.0f));
            values.push_back(std::nextafter(f, 2.0f * f));
        }
    }
    // Where the scaled value reaches 2^52 and the digits no longer fit a
    // double's exact integers.
    float big = static_cast<float>(4503599627370496.0 * unit);
    for (int k = -3; k <= 3; ++k) {
        float f = big;
        for (int j = 0; j < std::abs(k); ++j) f = std::nextafter(f, k < 0 ? 0.0f : 2.0f * big);
        values.push_back(f);
        values.push_back(-f);
    }
    return values;
}

class RealFieldShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(RealFieldShapes, DirectConversionWritesWhatTheReferenceWrote) {
    const Shape s = GetParam();
    int checked = 0;
    for (float v : real_values(s, unsigned(s.width * 100 + s.decimals))) {
        ASSERT_EQ(direct_real(v, s), reference_real(v, s))
            << std::hexfloat << v << " (" << std::defaultfloat << std::setprecision(9) << v << ")";
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}

// Every Fw.d of the program's layouts, then wide fields and many
// decimals (the exact expansion, and its bound at sixteen digits).
INSTANTIATE_TEST_SUITE_P(
    LayoutShapes, RealFieldShapes,
    ::testing::Values(Shape{6, 1}, Shape{6, 2}, Shape{7, 1}, Shape{7, 2}, Shape{8, 1}, Shape{8, 2},
                      Shape{8, 3}, Shape{8, 5}, Shape{9, 2}, Shape{9, 4}, Shape{10, 1},
                      Shape{10, 2}, Shape{10, 3}, Shape{10, 4}, Shape{10, 5}, Shape{10, 6},
                      Shape{10, 7}, Shape{11, 1}, Shape{11, 2}, Shape{12, 2}, Shape{13, 2}),
    shape_name);
INSTANTIATE_TEST_SUITE_P(
    WideFields, RealFieldShapes,
    ::testing::Values(Shape{1, 0}, Shape{4, 0}, Shape{16, 0}, Shape{17, 0}, Shape{16, 2},
                      Shape{17, 2}, Shape{18, 3}, Shape{20, 1}, Shape{20, 12}, Shape{20, 13},
                      Shape{34, 1}, Shape{40, 14}, Shape{45, 30}, Shape{60, 2}),
    shape_name);

TEST(IntegerFields, DirectConversionWritesWhatTheReferenceWrote) {
    std::vector<int64_t> values = {0, 1, -1, 9, -9, 10, -10, 99999, -9999, 100000,
                                   std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(),
                                   std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
    for (int64_t ten = 1; ten <= std::numeric_limits<int64_t>::max() / 10; ten *= 10) {
        for (int64_t v : {ten - 1, ten, ten + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    std::mt19937_64 random(2718);
    for (int n = 0; n < 20000; ++n) {
        int shift = int(random() % 64);
        values.push_back(int64_t(random() >> shift) * ((n % 2) != 0 ? -1 : 1));
    }
    for (int width : {1, 2, 3, 4, 5, 6, 10, 16, 20, 25}) {
        for (int64_t v : values) {
            std::string direct(size_t(width), ' ');
            format_integer_field(direct.data(), v, width);
            std::string ref;
            reference::write_integer_field(ref, v, width);
            ASSERT_EQ(direct, ref) << v << " by I" << width;
        }
    }
}

}  // namespace
}  // namespace hydran
