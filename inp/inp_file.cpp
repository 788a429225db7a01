/*
 * Cuts INP text into sections of word rows and turns words into numbers and hours. A file on disk
 * and text in memory go through the same line loop, so both give the same rows. A header steers
 * that loop by picking the section the lines after it go to. Numbers and times stay text until a
 * caller parses them.
 */
#include "inp/inp_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "records/file_identity.h"

#include "records/trim.h"

namespace hydran::inp {

const std::vector<InpRow>& InpFile::rows(const std::string& section) const {
    static const std::vector<InpRow> none;
    auto it = sections.find(section);
    return it == sections.end() ? none : it->second;
}

std::string upper(std::string s) {
    // toupper is undefined for a negative char, so bytes above 127 are made unsigned first.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void Words::push_back(std::string_view word) {
    chars_.append(word);
    chars_ += '\0';
    ++count_;
}

// Walks over the k words before it, so reading a long row by index costs more than one pass with
// the iterator.
std::string_view Words::view(std::size_t k) const {
    const char* at = chars_.data();
    for (; k > 0; --k) at += std::char_traits<char>::length(at) + 1;
    return std::string_view(at);
}

namespace {

// A NUL, which no INP text holds, parts words too: a word never holds the
// NUL that ends it in its row.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

// The words of a line, split at blanks.
Words split_words(std::string_view text) {
    Words words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && is_blank(text[k])) ++k;
        const std::size_t start = k;
        while (k < text.size() && !is_blank(text[k])) ++k;
        if (k > start) words.push_back(text.substr(start, k - start));
    }
    return words;
}

// Lines before the first header are dropped, and a section named twice goes on filling the same
// list. `rows` stays valid as sections are added, since a map does not move its values. Title
// lines skip the comment cut and keep any ';'.
void read_inp_lines(std::istream& in, InpFile& out) {
    std::string raw, current;
    std::vector<InpRow>* rows = nullptr;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // The line is read where it stands: a row keeps only its words.
        const std::string_view text = trimmed(raw);
        if (!text.empty() && text[0] == '[') {
            size_t close = text.find(']');
            // For "[PIPES]" close is 6 and five characters are taken; without a ']' the rest of
            // the line is the name.
            current = upper(std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            rows = &out.sections[current];
            out.section_lines.emplace(current, line);
            continue;
        }
        if (current.empty()) continue;
        if (current == "TITLE") {
            if (!text.empty()) out.title.emplace_back(text);
            continue;
        }
        InpRow row;
        row.line = line;
        row.words = split_words(text.substr(0, text.find(';')));
        if (!row.words.empty()) rows->push_back(std::move(row));
    }
}

}  // namespace

bool read_inp_file(const std::string& path, InpFile& out, std::string* why) {
    std::string reason;
    if (!readable_file(path, reason)) {
        if (why) *why = reason;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    read_inp_lines(in, out);
    // The loop stops alike at the end of the file and on a read error; the bad bit tells them
    // apart. Rows read before the error stay in `out`.
    if (in.bad()) {
        if (why) *why = std::strerror(EIO);
        return false;
    }
    return true;
}

void read_inp_text(std::string_view text, InpFile& out) {
    std::istringstream in{std::string(text)};
    read_inp_lines(in, out);
}

bool parse_number(std::string_view text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading plus.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole word must be used up: "12x" is refused although value already holds 12.
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool parse_hours(const Words& words, size_t first, double& hours) {
    if (first >= words.size()) return false;
    const std::string text = words[first];
    if (text.find(':') != std::string::npos) {
        hours = 0;
        double scale = 1;
        std::istringstream parts(text);
        // Each part weighs a sixtieth of the one before: "1:30:36" gives 1 + 30/60 + 36/3600 =
        // 1.51.
        for (std::string p; std::getline(parts, p, ':'); scale /= 60) {
            double v = 0;
            if (!parse_number(p, v)) return false;
            hours += v * scale;
        }
    } else if (!parse_number(text, hours)) {
        return false;
    }
    if (first + 1 < words.size()) {
        std::string unit = upper(words[first + 1]);
        // SEC, MIN and DAY match as prefixes, AM and PM as whole words. "6:30 PM" gives 18.5 and
        // "12 AM" gives 0; an unknown word changes nothing.
        if (unit.rfind("SEC", 0) == 0) hours /= 3600;
        else if (unit.rfind("MIN", 0) == 0) hours /= 60;
        else if (unit.rfind("DAY", 0) == 0) hours *= 24;
        else if (unit == "PM" && hours < 12) hours += 12;
        else if (unit == "AM" && hours >= 12) hours -= 12;
    }
    return true;
}

}  // namespace hydran::inp
