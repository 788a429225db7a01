// The printer: a unit opened on the name LPT1 for writing. It goes to the
// print spooler `lpr` when one is on PATH, else to a spool file named LPT1
// in the current directory.
#pragma once

#include <string_view>

namespace hydran {

// The name the printer is opened on, and the name of its spool file.
inline constexpr const char* PRINTER_NAME = "LPT1";

// True for the printer's name in any case ("LPT1", "lpt1").
bool is_printer_name(std::string_view name);

// True when an executable `lpr` is found on PATH.
bool spooler_on_path();

}  // namespace hydran
