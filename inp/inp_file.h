// The INP file as text: its sections, each a list of rows of words with the
// line they came from. Comments (after ';') and blank lines are dropped;
// section names are upper case.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hydran::inp {

struct InpRow {
    int line = 0;
    std::vector<std::string> words;
};

struct InpFile {
    std::map<std::string, std::vector<InpRow>> sections;
    std::map<std::string, int> section_lines;  // the line of each section's (first) header
    std::vector<std::string> title;  // the [TITLE] lines as written
    const std::vector<InpRow>& rows(const std::string& section) const;
};

// False when the file cannot be read, with the system's reason in `why`
// when given (a folder is no file to read).
bool read_inp_file(const std::string& path, InpFile& out, std::string* why = nullptr);
// The same from INP text held in memory.
void read_inp_text(std::string_view text, InpFile& out);

std::string upper(std::string s);
// A number in the INP sense; false when the text is not one.
bool parse_number(const std::string& text, double& value);
// A time: decimal hours, or H:MM[:SS], with an optional unit word.
bool parse_hours(const std::vector<std::string>& words, size_t first, double& hours);

}  // namespace hydran::inp
