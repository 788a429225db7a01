// What the fuzz targets share: a scratch folder of their own, and the whole
// program run on a data file with the rules every finding follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hydran::fuzz {

// Moves into a scratch folder of this process (made at the first call and
// removed when the process ends): the program writes GEOMETRY and EQUS into
// the current folder.
void enter_scratch_folder();

// Runs the whole program on `data_file` as its input data file, with the
// LINEPLOT files requested. Nothing of an earlier input steers this one.
// A crash, a sanitizer finding, a hang, an exit status other than 0 or 1,
// or a number written that is not finite is a finding: it aborts.
void run_whole_program(std::string_view data_file);

// The input as text.
inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace hydran::fuzz
