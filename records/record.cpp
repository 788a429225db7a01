// Placeholder until the record engine is built.
#include "records/record.h"

namespace hydran {
class RecordEngine {};
struct Units::UnitState {};
Units::Units() : console_in_(stdin), console_out_(stdout) {}
Units::~Units() = default;
void Units::set_console(std::FILE* in, std::FILE* out) { console_in_ = in; console_out_ = out; }
bool Units::open_input(int, const std::string&) { return false; }
bool Units::open_output(int, const std::string&) { return false; }
void Units::close(int) {}
void Units::close_all() {}
bool Units::is_open(int) const { return false; }
const std::string& Units::name(int) const { static std::string s; return s; }
void Units::read(int, const char*, std::initializer_list<In>) {}
void Units::write(int, const char*, std::initializer_list<Out>) {}
std::string Units::read_console_line() { return {}; }
void Units::console_message(std::string_view) {}
void Units::flush_all() {}
std::string format_records(const char*, std::initializer_list<Out>) { return {}; }
bool parse_records(std::string_view, const char*, std::initializer_list<In>, std::string*) { return false; }
}  // namespace hydran
