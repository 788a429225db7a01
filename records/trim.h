// Blanks off both ends of a text: the file names typed at the console and
// the lines of the text files the programs read.
#pragma once

#include <string_view>

namespace hydran {

// `text` without the leading and trailing characters found in `blanks`.
constexpr std::string_view trimmed(std::string_view text, std::string_view blanks = " \t\r\n") {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace hydran
