#include "session/report_messages.h"

#include "records/trim.h"

namespace hydran {

namespace {

// Messages of the report that carry no stars.
constexpr std::string_view UNSTARRED_MESSAGES[] = {
    "PUMP DATA FOR LINE",
    "SYSTEM EQUATIONS CAN NOT BE SOLVED",
    "RUN TERMINATION DUE TO",
};

}  // namespace

std::string single_blanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool is_report_message(std::string_view record) {
    // Every record of the report comes here, table rows above all: their
    // first character that is not a blank (a digit, a sign, a point) tells
    // most of them apart before any text is compared.
    std::size_t first = 0;
    while (first < record.size() && record[first] == ' ') ++first;
    if (first == record.size()) return false;
    std::string_view text = record.substr(first);
    if (text.front() == '*') return !text.starts_with("***WARNING***");
    for (std::string_view m : UNSTARRED_MESSAGES)
        if (text.front() == m.front() && text.starts_with(m)) return true;
    return false;
}

std::string report_message_text(std::string_view record) {
    return single_blanks(trimmed(record, " *"));
}

}  // namespace hydran
