// The INP file as text: its sections, each a list of rows of words with the
// line they came from. Comments (after ';') and blank lines are dropped;
// section names are upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hydran::inp {

// The words of a row, held in one string, each ended by a NUL: a network
// of a million pipes is millions of rows, and a string a word would take
// three times the memory of the file.
class Words {
public:
    void push_back(std::string_view word);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The k-th word (k < size()).
    std::string operator[](std::size_t k) const { return std::string(view(k)); }
    // The same in place, valid while the row is.
    std::string_view view(std::size_t k) const;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;
        explicit iterator(const char* at) : at_(at) {}
        std::string operator*() const { return std::string(at_); }
        iterator& operator++() {
            at_ += std::char_traits<char>::length(at_) + 1;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        const char* at_;
    };
    iterator begin() const { return iterator(chars_.data()); }
    iterator end() const { return iterator(chars_.data() + chars_.size()); }

private:
    std::string chars_;
    std::uint32_t count_ = 0;
};

struct InpRow {
    int line = 0;
    Words words;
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
bool parse_number(std::string_view text, double& value);
// A time: decimal hours, or H:MM[:SS], with an optional unit word.
bool parse_hours(const Words& words, size_t first, double& hours);

}  // namespace hydran::inp
