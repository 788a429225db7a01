// Input and report files of a test run in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/file_units.h"
#include "tests/support/temp_folder.h"

namespace hydran::test {

class RunFiles {
public:
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;
    RunFiles() = default;
    ~RunFiles() {
        if (console_ != nullptr) std::fclose(console_);
    }
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    // Writes the input lines and opens the input and report units; false
    // when the units cannot be opened.
    bool open(FileUnits& io, const std::vector<std::string>& input_lines) {
        std::ofstream in(path("input.dat"));
        for (const std::string& line : input_lines) in << line << '\n';
        in.close();
        console_ = std::fopen(path("console.txt").c_str(), "w+");
        if (console_ != nullptr) io.set_console(stdin, console_);
        return io.open_input(UNIT_INPUT, path("input.dat")) &&
               io.open_output(UNIT_REPORT, path("report.txt"));
    }
    // The report lines written so far (the units are closed first).
    std::vector<std::string> report(FileUnits& io) {
        io.close_all();
        if (console_ != nullptr) std::fflush(console_);
        return lines_of(path("report.txt"));
    }
    std::vector<std::string> console() {
        if (console_ != nullptr) std::fflush(console_);
        return lines_of(path("console.txt"));
    }

private:
    static std::vector<std::string> lines_of(const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    testing::TempFolder folder_{"hydran-eps"};
    std::FILE* console_ = nullptr;
};

// Runs `body` and returns how it ended: 0 normally, else the RunEnd kind + 1.
template <typename F>
int run_end_of(F&& body) {
    try {
        body();
    } catch (const RunEnd& e) {
        return static_cast<int>(e.kind) + 1;
    }
    return 0;
}
constexpr int ENDED_NORMALLY = 0;
constexpr int ENDED_BY_COMPLETION = 1;
constexpr int ENDED_BY_ERROR = 2;

// Blanks, for report lines written out by hand.
inline std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace hydran::test
