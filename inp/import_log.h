// What an import says about the file: the reasons it cannot be converted
// (with their section, line and id) and the notes on what was approximated
// or left out, kept in the import's result as the steps find them.
#pragma once

#include <cstddef>
#include <string>

#include "inp/import.h"
#include "inp/inp_file.h"

namespace hydran::inp {

// A number as the notes and reasons write it.
std::string fmt(double v);

class ImportLog {
public:
    ImportLog(ImportResult& result, bool approximate_allowed)
        : result_(result), approximate_allowed_(approximate_allowed) {}

    // A fault of the data: the network cannot be built further.
    void refuse(const std::string& section, int line, const std::string& id, const std::string& why);
    // With --approximate the approximation is made and listed; without it
    // the network is refused (and built on, so that every further reason
    // is listed too).
    bool approximate(const std::string& section, int line, const std::string& id, const std::string& what);
    void note(const std::string& text) { result_.notes.push_back(text); }
    // Word k of the row as a number; `fallback` when the row has no such
    // word, and a refusal when it is not a number.
    double number(const InpRow& row, std::size_t k, const std::string& section, double fallback = 0);
    // Refusals other than approximations not allowed.
    int faults() const { return faults_; }

private:
    void add_reason(const std::string& section, int line, const std::string& id, const std::string& why);

    ImportResult& result_;
    bool approximate_allowed_;
    int faults_ = 0;
};

}  // namespace hydran::inp
