// The field output of the record engine as it was first written: each
// field built as text and appended to a std::string. Kept for the tests
// only, as the reference the engine's direct conversion must match
// character for character.
#pragma once

#include <cstdint>
#include <string>

namespace hydran::reference {

// Iw output appended to `record`.
void write_integer_field(std::string& record, int64_t value, int width);
// Fw.d output appended to `record`.
void write_real_field(std::string& record, float value, int width, int decimals);

}  // namespace hydran::reference
