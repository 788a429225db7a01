// Runs every bundled example data file through the built program, the way
// a user does (console answers on standard input, in the file's folder),
// and compares the report with the reviewed report in examples/expected/.
// A second test asks for the LINEPLOT files and checks their record counts
// against counts taken from the data file itself.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kExamples[] = {"town", "town_eps", "net2", "net3", "two_zone", "si_dw"};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/hydran_examples_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made != nullptr) path_ = made;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

    // Copies the example in and runs the program with the console answers;
    // returns its exit status (-1 when it did not exit normally).
    int run(const std::string& example, const std::string& answers) const {
        fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / (example + ".dat"), path_ / (example + ".dat"),
                      fs::copy_options::overwrite_existing);
        std::ofstream(path_ / "answers.txt") << answers;
        const std::string command = "cd '" + path_.string() + "' && '" HYDRAN_EXE
                                    "' < answers.txt > console.txt 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    fs::path path_;
};

// The figures of one data file that fix the size of the LINEPLOT files,
// read from the card images directly (long pipe layout, as the examples use).
struct DataFileCounts {
    int unit_code = 0;
    bool eps = false;
    int pipes = 0;
    int junction_records = 0;
    int junctions = 0;        // distinct node numbers of the pipe records
    int fixed_grade_pipes = 0;
    int pump_pipes = 0;
};

int int_field(const std::string& line, std::size_t first_column, std::size_t width) {
    if (line.size() < first_column) return 0;
    const std::string text = line.substr(first_column - 1, width);
    return text.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(text);
}

double real_field(const std::string& line, std::size_t first_column, std::size_t width) {
    if (line.size() < first_column) return 0.0;
    const std::string text = line.substr(first_column - 1, width);
    return text.find_first_not_of(' ') == std::string::npos ? 0.0 : std::stod(text);
}

DataFileCounts count_data_file(const std::vector<std::string>& lines) {
    DataFileCounts c;
    std::size_t at = 0;
    const std::string& control = lines.at(at++);
    c.eps = int_field(control, 1, 1) != 0;
    c.unit_code = int_field(control, 2, 4);
    c.pipes = int_field(control, 6, 5);
    const int prvs = int_field(control, 16, 5);
    const bool numbered = int_field(control, 76, 5) != 0;
    at += 3;  // title
    std::vector<int> prv_lines;
    for (int k = 0; k < prvs; ++k) prv_lines.push_back(int_field(lines.at(at + k / 4), 6 + 20 * (k % 4), 5));
    at += (prvs + 3) / 4;
    std::vector<int> nodes;
    for (int i = 1; i <= c.pipes; ++i) {
        const std::string& pipe = lines.at(at++);
        const int node1 = int_field(pipe, 2, 4);
        const int node2 = int_field(pipe, 6, 5);
        const int number = numbered ? int_field(pipe, 71, 10) : i;
        const double pump = real_field(pipe, 51, 10);
        bool prv_line = false;
        for (int line : prv_lines) prv_line = prv_line || line == number;
        if (node1 == 0 || node2 == 0 || prv_line) ++c.fixed_grade_pipes;
        if (pump != 0.0) ++c.pump_pipes;
        if (pump < 0.0) ++at;  // its pump data record
        for (int node : {node1, node2})
            if (node != 0 && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
    c.junctions = static_cast<int>(nodes.size());
    while (at < lines.size() && int_field(lines[at], 21, 5) != 0) {
        ++c.junction_records;
        ++at;
    }
    return c;
}

int count_occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual) {
    const auto want = split_lines(expected);
    const auto got = split_lines(actual);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "<end of report>";
        const std::string g = i < got.size() ? got[i] : "<end of report>";
        if (w != g) return "line " + std::to_string(i + 1) + "\n expected: [" + w + "]\n   actual: [" + g + "]";
    }
    return "the texts differ only in their line ends";
}

class ExampleRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleRun, ReportMatchesTheReviewedReport) {
    const std::string name = GetParam();
    const fs::path expected_path = fs::path(HYDRAN_EXAMPLES_DIR) / "expected" / (name + ".rpt");
    ASSERT_TRUE(fs::exists(expected_path)) << expected_path;
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const int status = scratch.run(name, "\n" + name + ".dat\nreport.txt\nN\n");
    const std::string console = read_text(scratch.path() / "console.txt");
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find(" ***** HYDRAN COMPLETED *****"), std::string::npos) << console;
    EXPECT_FALSE(fs::exists(scratch.path() / "GEOMETRY"));
    const std::string expected = read_text(expected_path);
    const std::string report = read_text(scratch.path() / "report.txt");
    EXPECT_TRUE(report == expected) << name << ": " << first_difference(expected, report);
}

TEST_P(ExampleRun, LineplotFilesHoldOneRecordPerElementAndSolution) {
    const std::string name = GetParam();
    const DataFileCounts c =
        count_data_file(split_lines(read_text(fs::path(HYDRAN_EXAMPLES_DIR) / (name + ".dat"))));
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_EQ(scratch.run(name, "\n" + name + ".dat\nreport.txt\nY\nresults.txt\n"), 0)
        << read_text(scratch.path() / "console.txt");

    const auto geometry = split_lines(read_text(scratch.path() / "GEOMETRY"));
    ASSERT_EQ(static_cast<int>(geometry.size()), 1 + c.pipes + c.junction_records + 1);
    EXPECT_EQ(int_field(geometry.front(), 1, 5), c.pipes);
    EXPECT_EQ(geometry.back(), "     -1.00");

    // One block per reported solution; each solution prints one pipe table.
    const std::string report = read_text(scratch.path() / "report.txt");
    const int solutions = count_occurrences(report, "  PIPE NO. NODE NOS.   FLOWRATE  HEAD LOSS");
    ASSERT_GE(solutions, 1);
    const int block = (c.eps ? 1 : 0) + c.pipes + c.junctions + c.fixed_grade_pipes + c.pump_pipes;
    const auto results = split_lines(read_text(scratch.path() / "results.txt"));
    ASSERT_EQ(static_cast<int>(results.size()), 1 + solutions * block) << "solutions: " << solutions;
    // Header: results unit index (CMD is 5), specific gravity, EPS flag.
    const int unit_index = c.unit_code == 3 ? 5 : c.unit_code + 1;
    char header[32];
    std::snprintf(header, sizeof header, "%5d%10.3f%5d", unit_index, 1.0, c.eps ? 1 : 0);
    EXPECT_EQ(results.front(), header);
    if (c.eps) {
        // Every block opens with its time; the times never run backwards.
        double previous = -1.0;
        for (int s = 0; s < solutions; ++s) {
            const std::string& time = results.at(1 + static_cast<std::size_t>(s) * block);
            ASSERT_EQ(time.size(), 10u) << "block " << s;
            const double t = std::stod(time);
            EXPECT_GE(t, previous) << "block " << s;
            previous = t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
