// `hydran --results DIR`: the CSV files hold, for every solution, the
// numbers the report prints (checked against the report's own rows), with
// the INP ids of the map file, and every file that clashes or cannot be
// written is refused as the other outputs are.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> words_of(const std::string& line, char separator = ' ') {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; std::getline(in, w, separator);)
        if (separator != ' ' || !w.empty()) words.push_back(w);
    return words;
}

// A number as the report prints it: ".53" for 0.53, "-.07" for -0.07.
std::string as_printed(std::string csv_value) {
    if (csv_value.rfind("0.", 0) == 0) csv_value.erase(0, 1);
    if (csv_value.rfind("-0.", 0) == 0) csv_value.erase(1, 1);
    return csv_value;
}

// The rows of the report's tables under `heading`, one per solution: the
// words of each row (up to the first empty line).
std::vector<std::vector<std::vector<std::string>>> report_tables(const std::string& report, const std::string& heading) {
    std::vector<std::vector<std::vector<std::string>>> tables;
    const auto lines = lines_of(report);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find(heading) == std::string::npos) continue;
        tables.emplace_back();
        for (size_t r = k + 1; r < lines.size() && lines[r].find_first_not_of(' ') != std::string::npos; ++r)
            tables.back().push_back(words_of(lines[r]));
    }
    return tables;
}

// The CSV rows of one solution in order: the words after the columns
// data_set, simulation, time_h.
std::vector<std::vector<std::vector<std::string>>> csv_solutions(const std::string& csv) {
    std::vector<std::vector<std::vector<std::string>>> solutions;
    std::string last;
    for (const std::string& line : lines_of(csv)) {
        if (line.empty() || line[0] == '#' || line.rfind("data_set", 0) == 0) continue;
        auto w = words_of(line, ',');
        const std::string when = w[0] + "," + w[1] + "," + w[2];
        // Two solutions at one time (a switch that acts) follow each other.
        if (solutions.empty() || when != last || w[3] == solutions.back().front()[3])
            solutions.emplace_back();
        last = when;
        solutions.back().push_back(w);
    }
    return solutions;
}

TEST(ResultsCsv, EveryNumberIsTheReportsOwn) {
    for (const char* example : {"town.dat", "town_eps.dat", "two_zone.dat", "si_dw.dat"}) {
        SCOPED_TRACE(example);
        ScratchFolder dir;
        dir.write(example, hydran::testing::example(example));
        ProgramRun r = dir.run("", {"--results", "out", example, "run.rpt"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string report = dir.read("run.rpt");
        const auto junction_tables = report_tables(report, "JUNCTION NUMBER     DEMAND    GRADE LINE");
        const auto pipe_tables = report_tables(report, "PIPE NO. NODE NOS.   FLOWRATE");
        const auto junctions = csv_solutions(dir.read("out/junctions.csv"));
        const auto pipes = csv_solutions(dir.read("out/pipes.csv"));
        ASSERT_FALSE(junction_tables.empty());
        ASSERT_EQ(junctions.size(), junction_tables.size());
        ASSERT_EQ(pipes.size(), pipe_tables.size());
        for (size_t s = 0; s < junctions.size(); ++s) {
            // Report rows: number, demand, grade, elevation[, pressure]; an
            // output selection may leave rows out.
            std::map<std::string, std::vector<std::string>> by_number;
            for (const auto& row : junctions[s]) by_number[row[3]] = row;
            for (const auto& printed : junction_tables[s]) {
                ASSERT_TRUE(by_number.count(printed[0])) << printed[0];
                const auto& row = by_number[printed[0]];
                for (size_t c = 1; c < printed.size(); ++c)
                    EXPECT_EQ(as_printed(row[4 + c]), printed[c]) << "solution " << s << " junction " << printed[0];
            }
            std::map<std::string, std::vector<std::string>> pipe_by_number;
            for (const auto& row : pipes[s]) pipe_by_number[row[3]] = row;
            for (const auto& printed : pipe_tables[s]) {
                if (!pipe_by_number.count(printed[0])) continue;  // a note line under the table
                const auto& row = pipe_by_number[printed[0]];
                // number, nodes, flow, head loss, pump head, minor loss, velocity, HL/1000
                ASSERT_EQ(printed.size(), 9u) << printed[0];
                EXPECT_EQ(row[5], printed[1]);
                EXPECT_EQ(row[6], printed[2]);
                for (size_t c = 3; c < 9; ++c)
                    EXPECT_EQ(as_printed(row[5 + c]), printed[c]) << "solution " << s << " pipe " << printed[0];
            }
        }
    }
}

// An INP network run directly: its ids come with the numbers, and the
// tanks' water surfaces follow the EPS; a data file with the map file its
// conversion wrote beside it gets the same ids.
TEST(ResultsCsv, InpRunsAndMappedDataFilesCarryTheInpIds) {
    ScratchFolder dir;
    dir.write("named.inp",
              "[TITLE]\nnamed\n[JUNCTIONS]\n J-North 100 10\n J-South 90 20\n[RESERVOIRS]\n Lake 200\n"
              "[TANKS]\n Hill 150 10 2 30 40 0\n"
              "[PIPES]\n Main Lake J-North 1000 12 100 0 Open\n Branch J-North J-South 800 8 100 0 Open\n"
              " Rise J-South Hill 500 8 100 0 Open\n"
              "[TIMES]\n Duration 2\n Hydraulic Timestep 1\n[OPTIONS]\n Units GPM\n[END]\n");
    ProgramRun r = dir.run("", {"--eps", "--results", "out", "named.inp", "named.rpt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto junctions = lines_of(dir.read("out/junctions.csv"));
    ASSERT_EQ(junctions.size(), 2u + 3 * 2);  // two junctions at hours 0, 1 and 2
    EXPECT_EQ(junctions[1], "data_set,simulation,time_h,junction,id,demand_GPM,grade_ft,elevation_ft,pressure_psig");
    EXPECT_EQ(junctions[2].rfind("1,1,0.000,1,J-North,10.00,", 0), 0u) << junctions[2];
    EXPECT_EQ(junctions.back().rfind("1,3,2.000,2,J-South,20.00,", 0), 0u) << junctions.back();
    const auto pipes = lines_of(dir.read("out/pipes.csv"));
    ASSERT_GE(pipes.size(), 3u);
    EXPECT_NE(pipes[2].find(",Branch,"), std::string::npos) << pipes[2];
    const auto tanks = lines_of(dir.read("out/tanks.csv"));
    ASSERT_EQ(tanks.size(), 2u + 3);
    EXPECT_EQ(tanks[1], "data_set,simulation,time_h,tank,pipe,id,water_surface_ft");
    EXPECT_NE(tanks.back().find(",2.000,1,"), std::string::npos) << tanks.back();
    EXPECT_NE(tanks.back().find(",Hill,"), std::string::npos) << tanks.back();

    ASSERT_EQ(dir.shell("PATH='" HYDRAN_PROGRAM_PATH "':\"$PATH\" && hydran-convert --eps named.inp named.dat").status, 0);
    ProgramRun mapped = dir.run("", {"--results", "dat", "named.dat", "named_dat.rpt"});
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_EQ(dir.read("dat/junctions.csv"), dir.read("out/junctions.csv"));
}

TEST(ResultsCsv, SlipsAreRefusedBeforeAnythingIsWritten) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } slips[] = {
        {{"--results", ".", "junctions.csv"}, 2, "THE RESULTS CSV FILE './junctions.csv' IS THE INPUT DATA FILE"},
        {{"--results", "out", "town.dat", "out/pipes.csv"}, 2, "IS THE REPORT FILE 'out/pipes.csv'"},
        {{"--results", "town.dat", "town.dat", "r.rpt"}, 1,
         "CANNOT WRITE THE RESULTS INTO THE FOLDER 'town.dat': it is a file, not a folder"},
        {{"--results", "no/dir", "town.dat", "r.rpt"}, 1, "there is no folder no to make it in"},
        {{"--results"}, 2, "option '--results' needs the name of a folder"},
    };
    for (const auto& slip : slips) {
        SCOPED_TRACE(slip.said);
        ScratchFolder dir;
        dir.write("town.dat", example("town.dat"));
        dir.write("junctions.csv", example("town.dat"));
        ProgramRun r = dir.run("", slip.args);
        EXPECT_EQ(r.status, slip.status);
        EXPECT_NE(r.err.find(slip.said), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("junctions.csv"), example("town.dat"));
        EXPECT_FALSE(dir.exists("r.rpt"));
        EXPECT_FALSE(dir.exists("out"));
    }
}

}  // namespace
}  // namespace hydran::testing
