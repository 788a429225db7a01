// [REPORT]'s Nodes and Links thin the report as the INP format means them:
// only the junctions and links named (and every pump) have rows; ALL for
// both, or neither line, reports everything as before; an id that is no
// junction or pipe of the data set is named in a note.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::read_text;

const char* const NETWORK =
    "[TITLE]\nselection\n[JUNCTIONS]\n A 100 10\n B 90 20\n C 95 30\n[RESERVOIRS]\n R 200\n"
    "[PIPES]\n P1 R A 1000 12 100 0 Open\n P2 A B 800 8 100 0 Open\n P3 B C 700 8 100 0 Open\n"
    " P4 C A 900 6 100 0 Open\n[OPTIONS]\n Units GPM\n";

struct SelectionRun {
    int status = -1;
    std::string err, report;
};

SelectionRun run_with(const std::string& report_section) {
    char pattern[] = "/tmp/hydran_select_XXXXXX";
    fs::path dir = mkdtemp(pattern);
    std::ofstream(dir / "net.inp", std::ios::binary) << NETWORK << report_section << "[END]\n";
    std::string cmd = "cd '" + dir.string() + "' && '" HYDRAN_EXE "' net.inp net.rpt 2> err.txt";
    int status = std::system(cmd.c_str());
    SelectionRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(dir / "err.txt"), read_text(dir / "net.rpt")};
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return r;
}

// The first words of the rows of the results tables: pipe and junction
// numbers as the report lists them.
std::vector<std::string> result_rows(const std::string& report) {
    std::vector<std::string> rows;
    std::istringstream in(report);
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("PIPE NO. NODE NOS.   FLOWRATE") != std::string::npos ||
            line.find("JUNCTION NUMBER     DEMAND    GRADE LINE") != std::string::npos) {
            in_table = true;
            rows.push_back(line.find("PIPE") != std::string::npos ? "pipes:" : "junctions:");
            continue;
        }
        if (line.find_first_not_of(' ') == std::string::npos) {
            in_table = false;
            continue;
        }
        if (in_table) rows.push_back(line.substr(0, line.find_first_not_of(' ', line.find_first_not_of(' ') + 1)));
    }
    for (std::string& r : rows) r.erase(0, r.find_first_not_of(' '));
    for (std::string& r : rows) r = r.substr(0, r.find(' '));
    return rows;
}

TEST(ReportSelection, NodesAndLinksThinTheReport) {
    const SelectionRun all = run_with("");
    ASSERT_EQ(all.status, 0) << all.err;
    // P1..P4 are pipes 1..4 (R's pipe last), A B C junctions 1 2 3.
    EXPECT_EQ(result_rows(all.report), (std::vector<std::string>{"pipes:", "2", "3", "4", "1", "junctions:", "1", "2", "3"}));
    const struct {
        const char* section;
        std::vector<std::string> rows;
    } cases[] = {
        {"[REPORT]\n Nodes B\n Links P3 P1\n", {"pipes:", "3", "1", "junctions:", "2"}},
        {"[REPORT]\n Nodes ALL\n", {"pipes:", "junctions:", "1", "2", "3"}},
        {"[REPORT]\n Links ALL\n Nodes NONE\n", {"pipes:", "2", "3", "4", "1", "junctions:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const SelectionRun r = run_with(c.section);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(result_rows(r.report), c.rows);
        EXPECT_NE(r.report.find(" OUTPUT SELECTION:  THE FOLLOWING RESULTS ARE OUTPUT"), std::string::npos);
    }
    // ALL for both is the whole report, byte for byte.
    EXPECT_EQ(run_with("[REPORT]\n Nodes ALL\n Links ALL\n Status Yes\n").report, all.report);
    EXPECT_EQ(run_with("[REPORT]\n links all\n node all\n").report, all.report);
    const SelectionRun unknown = run_with("[REPORT]\n Nodes B R X9\n");
    EXPECT_NE(unknown.err.find("[REPORT] line 17: node R is no junction of the data set, not reported"), std::string::npos)
        << unknown.err;
    EXPECT_NE(unknown.err.find("node X9 is no junction"), std::string::npos) << unknown.err;
}

}  // namespace
