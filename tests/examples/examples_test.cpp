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
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kExamples[] = {"town", "town_eps", "net2", "net3", "two_zone", "si_dw", "valves"};

using hydran::testing::read_text;

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Scratch {
public:
    const fs::path& path() const { return folder_.path(); }

    // Copies the example in and runs the program with the console answers;
    // returns its exit status (-1 when it did not exit normally).
    int run(const std::string& example, const std::string& answers) const {
        fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / (example + ".dat"), path() / (example + ".dat"),
                      fs::copy_options::overwrite_existing);
        return run_here(answers);
    }
    // Runs the program on files already in the folder.
    int run_here(const std::string& answers) const {
        std::ofstream(path() / "answers.txt") << answers;
        const std::string command = "cd '" + path().string() + "' && '" HYDRAN_EXE
                                    "' < answers.txt > console.txt 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    hydran::testing::TempFolder folder_{"hydran-examples"};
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
    std::vector<std::pair<int, int>> prvs;  // upstream junction, PRV line
    std::size_t after_junctions = 0;        // index of the record after the junction records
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
    for (int k = 0; k < prvs; ++k) {
        const std::string& record = lines.at(at + k / 4);
        prv_lines.push_back(int_field(record, 6 + 20 * (k % 4), 5));
        c.prvs.emplace_back(int_field(record, 1 + 20 * (k % 4), 5), prv_lines.back());
    }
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
    c.after_junctions = at;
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
    EXPECT_NE(console.find("***** HYDRAN COMPLETED *****"), std::string::npos) << console;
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

// One solution as the report shows it.
struct PipeRow {
    int number = 0, node1 = 0, node2 = 0;
    double flow = 0, head_loss = 0, pump_head = 0, minor_loss = 0;
};
struct JunctionRow {
    int number = 0;
    double demand = 0, grade = 0, elevation = 0, pressure = 0;
    bool has_pressure = false;
};
struct Solution {
    std::vector<PipeRow> pipes;
    std::vector<JunctionRow> junctions;
    std::vector<double> fgn_flows;
    double net_demand = 0, fgn_in = 0, fgn_out = 0;
};

bool starts_with(const std::string& line, const std::string& text) { return line.rfind(text, 0) == 0; }

double value_after(const std::string& line, const std::string& text) {
    return std::stod(line.substr(line.find(text) + text.size()));
}

// Splits the report into its solutions and reads the rows of each table
// by their columns.
std::vector<Solution> read_solutions(const std::string& report) {
    enum class Part { none, pipes, junctions, fgn } part = Part::none;
    std::vector<Solution> solutions;
    for (const std::string& line : split_lines(report)) {
        if (starts_with(line, "  PIPE NO. NODE NOS.   FLOWRATE")) {
            solutions.emplace_back();
            part = Part::pipes;
        } else if (solutions.empty()) {
            continue;
        } else if (starts_with(line, "  JUNCTION NUMBER     DEMAND    GRADE LINE")) {
            part = Part::junctions;
        } else if (line.find("MAXIMUM PRESSURES") != std::string::npos) {
            part = Part::none;
        } else if (starts_with(line, " THE NET SYSTEM DEMAND =")) {
            solutions.back().net_demand = value_after(line, "=");
            part = Part::none;
        } else if (starts_with(line, "    PIPE NUMBER    FLOWRATE")) {
            part = Part::fgn;
        } else if (starts_with(line, " THE NET FLOW INTO THE SYSTEM FROM FIXED GRADE NODES =")) {
            solutions.back().fgn_in = value_after(line, "=");
            part = Part::none;
        } else if (starts_with(line, " THE NET FLOW OUT OF THE SYSTEM INTO FIXED GRADE NODES =")) {
            solutions.back().fgn_out = value_after(line, "=");
        } else if (part == Part::pipes && line.size() >= 79 && starts_with(line, "  ") &&
                   line.substr(2, 4).find_first_not_of(' ') != std::string::npos && line[28] == '.') {
            // (2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)
            solutions.back().pipes.push_back({int_field(line, 3, 4), int_field(line, 9, 5), int_field(line, 15, 5),
                                              real_field(line, 21, 11), real_field(line, 32, 9),
                                              real_field(line, 41, 10), real_field(line, 51, 10)});
        } else if (part == Part::junctions && line.size() >= 40 && line[25] == '.') {
            // (5X,I5,6X,4F12.2); the elevation and pressure are absent for
            // a junction of elevation zero
            JunctionRow row{int_field(line, 6, 5), real_field(line, 17, 12), real_field(line, 29, 12),
                            real_field(line, 41, 12), real_field(line, 53, 12), line.size() >= 64};
            solutions.back().junctions.push_back(row);
        } else if (part == Part::fgn && line.size() >= 26 && line[23] == '.') {
            solutions.back().fgn_flows.push_back(real_field(line, 16, 11));
        }
    }
    return solutions;
}

// Mass balance at every junction and head balance along every pipe between
// two junctions, from the printed values alone; the mass balance only for
// reports that print every pipe and junction (no output selection). A PRV
// line is printed from its fixed grade end (the valve setting), so the
// data file's PRV records name the junction its flow leaves.
void expect_balances(const std::vector<std::string>& data, const std::string& report) {
    const DataFileCounts c = count_data_file(data);
    const auto solutions = read_solutions(report);
    ASSERT_FALSE(solutions.empty());
    const bool selected = report.find(" OUTPUT SELECTION:  THE FOLLOWING RESULTS ARE OUTPUT") != std::string::npos;
    const double psi_per_head = c.unit_code == 3 ? 0.1 : 62.4 / 144.0;
    auto leaves_through_prv = [&](const PipeRow& p, int junction) {
        for (auto [upstream, line] : c.prvs)
            if (line == p.number && upstream == junction) return true;
        return false;
    };
    for (std::size_t s = 0; s < solutions.size(); ++s) {
        const Solution& sol = solutions[s];
        SCOPED_TRACE("solution " + std::to_string(s + 1));
        ASSERT_FALSE(sol.pipes.empty());
        ASSERT_FALSE(sol.junctions.empty());
        const bool complete = static_cast<int>(sol.junctions.size()) == c.junctions;
        EXPECT_TRUE(complete || selected);
        double demand_sum = 0.0;
        for (const JunctionRow& j : sol.junctions) {
            demand_sum += j.demand;
            if (j.has_pressure) {
                EXPECT_NEAR(j.pressure, (j.grade - j.elevation) * psi_per_head, 0.011) << "junction " << j.number;
            }
            if (!complete) continue;
            double inflow = 0.0, scale = j.demand < 0 ? -j.demand : j.demand;
            for (const PipeRow& p : sol.pipes) {
                const bool out = p.node1 == j.number || leaves_through_prv(p, j.number);
                if (p.node2 == j.number) inflow += p.flow;
                if (out) inflow -= p.flow;
                if (out || p.node2 == j.number) scale += p.flow < 0 ? -p.flow : p.flow;
            }
            EXPECT_NEAR(inflow, j.demand, 0.02 + 2e-5 * scale) << "junction " << j.number;
        }
        if (complete) {
            EXPECT_NEAR(sol.net_demand, demand_sum, 0.01 * c.junctions + 1e-5 * std::abs(demand_sum));
        }
        double listed = 0.0;
        for (double f : sol.fgn_flows) listed += f;
        EXPECT_NEAR(sol.fgn_in + sol.fgn_out, listed, 0.01 * sol.fgn_flows.size() + 1e-5 * std::abs(listed));
        // The fixed grade nodes deliver the net demand; the summary lists
        // the reservoir and tank lines only, since a PRV line moves water
        // from one junction to another.
        EXPECT_NEAR(sol.fgn_in + sol.fgn_out, sol.net_demand, 0.05 + 1e-4 * std::abs(sol.net_demand));
        for (const PipeRow& p : sol.pipes) {
            if (p.node1 == 0 || p.node2 == 0) continue;
            const JunctionRow* a = nullptr;
            const JunctionRow* b = nullptr;
            for (const JunctionRow& j : sol.junctions) {
                if (j.number == p.node1) a = &j;
                if (j.number == p.node2) b = &j;
            }
            if (a == nullptr || b == nullptr) continue;
            // Loop pipes close their loops only to the accuracy of the trials.
            const double drop = p.head_loss - p.pump_head + p.minor_loss;
            const double size = std::abs(p.head_loss) + std::abs(p.pump_head) + std::abs(p.minor_loss);
            EXPECT_NEAR(a->grade - b->grade, drop, 0.03 + 0.01 * size) << "pipe " << p.number;
        }
    }
}

TEST_P(ExampleRun, EverySolutionBalancesFlowsAndHeads) {
    const std::string name = GetParam();
    const auto data = split_lines(read_text(fs::path(HYDRAN_EXAMPLES_DIR) / (name + ".dat")));
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_EQ(scratch.run(name, "\n" + name + ".dat\nreport.txt\nN\n"), 0);
    expect_balances(data, read_text(scratch.path() / "report.txt"));
}

// An example with output selection, run once more with every row printed
// (option field 1 set to 0, its two selection lists taken out), so that the
// mass balance covers every junction, the PRV's upstream junction included.
TEST(ExampleFullTables, TwoZoneBalancesWithEveryRowPrinted) {
    auto data = split_lines(read_text(fs::path(HYDRAN_EXAMPLES_DIR) / "two_zone.dat"));
    const DataFileCounts c = count_data_file(data);
    ASSERT_FALSE(c.prvs.empty());
    // The record after the junction records ends them; the option record
    // follows, then the pipe and the junction selection lists.
    const std::size_t option = c.after_junctions + 1;
    ASSERT_LT(option + 2, data.size());
    ASSERT_EQ(int_field(data[option], 1, 5), 1);
    data[option].replace(0, 5, "    0");
    data.erase(data.begin() + static_cast<long>(option) + 1, data.begin() + static_cast<long>(option) + 3);
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    {
        std::ofstream out(scratch.path() / "full.dat");
        for (const std::string& line : data) out << line << "\n";
    }
    ASSERT_EQ(scratch.run_here("\nfull.dat\nreport.txt\nN\n"), 0) << read_text(scratch.path() / "console.txt");
    const std::string report = read_text(scratch.path() / "report.txt");
    ASSERT_NE(report.find(" OUTPUT SELECTION:  ALL RESULTS ARE OUTPUT EACH PERIOD"), std::string::npos);
    const auto solutions = read_solutions(report);
    ASSERT_EQ(solutions.size(), 2u);
    for (const Solution& sol : solutions) {
        ASSERT_EQ(static_cast<int>(sol.junctions.size()), c.junctions);
        // Every pipe, except closed ones (the closed line and perhaps the
        // check valve), which get a note instead of a row.
        EXPECT_GE(static_cast<int>(sol.pipes.size()) + 2, c.pipes);
    }
    expect_balances(data, report);
}

// The order of the pipe records must not matter to the results. With the
// town's tank line recorded before its pump line, the pivots kept from the
// first trial once gave a solution that held its rows only to 1e-4, and
// junction 12 lost 0.23 GPM in the printed table.
TEST(ExampleVariants, TownWithItsTankLineBeforeThePumpLineBalances) {
    auto data = split_lines(read_text(fs::path(HYDRAN_EXAMPLES_DIR) / "town.dat"));
    const DataFileCounts c = count_data_file(data);
    // The last pipe record (just before the junction records) is the tank
    // line; the pump line and its pump data record come before it.
    const std::size_t tank = c.after_junctions - c.junction_records - 1;
    ASSERT_EQ(int_field(data[tank], 2, 4), 0);
    ASSERT_LT(real_field(data[tank - 2], 51, 10), 0.0) << "the pump line, with its curve record";
    std::rotate(data.begin() + static_cast<long>(tank) - 2, data.begin() + static_cast<long>(tank),
                data.begin() + static_cast<long>(tank) + 1);
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    {
        std::ofstream out(scratch.path() / "reordered.dat");
        for (const std::string& line : data) out << line << "\n";
    }
    ASSERT_EQ(scratch.run_here("\nreordered.dat\nreport.txt\nN\n"), 0) << read_text(scratch.path() / "console.txt");
    expect_balances(data, read_text(scratch.path() / "report.txt"));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
