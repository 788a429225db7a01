// Field conversions of the record engine: one field of a record to a
// number, and a number to one field.
#pragma once

#include <cstdint>
#include <string_view>

namespace hydran {

enum class FieldStatus { Ok, NotANumber, OutOfRange };

// Iw input: blanks and tabs ignored, an empty field is zero, a sign allowed.
FieldStatus read_integer_field(std::string_view field, int64_t& value);
// Fw.d input: as Iw, plus decimal point or d implied decimals, and an
// exponent (E or D). The value is the nearest float to the decimal text.
FieldStatus read_real_field(std::string_view field, int decimals, float& value);

// Output fields are written straight into the record: `out` holds
// `width` blanks, and the field's characters are written over them.

// Iw output: right-justified, w asterisks when it does not fit.
void format_integer_field(char* out, int64_t value, int width);
// Fw.d output: the exact float value rounded half away from zero to d
// decimals, no digit before the point below 1, no sign on a value that
// rounds to zero, w asterisks when it does not fit or is not finite.
void format_real_field(char* out, float value, int width, int decimals);

}  // namespace hydran
