// Field conversions of the record engine: one field of a record to a
// number, and a number to one field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hydran {

enum class FieldStatus { Ok, NotANumber, OutOfRange };

// Iw input: blanks and tabs ignored, an empty field is zero, a sign allowed.
FieldStatus read_integer_field(std::string_view field, int64_t& value);
// Fw.d input: as Iw, plus decimal point or d implied decimals, and an
// exponent (E or D). The value is the nearest float to the decimal text.
FieldStatus read_real_field(std::string_view field, int decimals, float& value);

// Iw output, appended to `record`: right-justified, w asterisks when it
// does not fit.
void write_integer_field(std::string& record, int64_t value, int width);
// Fw.d output: the exact float value rounded half away from zero to d
// decimals, no digit before the point below 1, w asterisks when it does
// not fit.
void write_real_field(std::string& record, float value, int width, int decimals);

}  // namespace hydran
