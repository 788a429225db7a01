// A card set written by hydran-convert, exported to INP and imported again,
// is the same card set, record for record: steady states and EPS, tanks on
// junctions of their own (no pipe of length 0 in the INP), pump curves by
// the points of their records. Only the title's line that names the source
// file differs. Where an INP pattern serves junctions of different bases
// (Net3, C-Town) demands read back to six digits, and a change that small
// may come and go: those networks are checked to read back at all, with
// their pump curves by their points.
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

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class Work {
public:
    Work() {
        char pattern[] = "/tmp/hydran_trip_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    ~Work() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // hydran-convert ARGS here; its standard error on failure.
    bool convert(const std::string& args, std::string& err) const {
        std::string cmd = "cd '" + dir_.string() + "' && '" CONVERT_EXE "' " + args + " 2> err.txt";
        int status = std::system(cmd.c_str());
        err = read_text(dir_ / "err.txt");
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string read(const std::string& name) const { return read_text(dir_ / name); }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

// The records of two card sets that differ, but for the fourth (the title
// line naming the file converted).
std::vector<std::string> differing_records(const std::string& a, const std::string& b) {
    const auto la = lines_of(a), lb = lines_of(b);
    std::vector<std::string> differ;
    if (la.size() != lb.size()) differ.push_back(std::to_string(la.size()) + " records, then " + std::to_string(lb.size()));
    for (size_t k = 0; k < std::min(la.size(), lb.size()); ++k) {
        if (k == 3 || la[k] == lb[k]) continue;
        differ.push_back("record " + std::to_string(k + 1) + ": '" + la[k] + "' then '" + lb[k] + "'");
    }
    return differ;
}

void expect_round_trip(const Work& w, const std::string& cards, const std::string& options, bool exact) {
    std::string err;
    ASSERT_TRUE(w.convert("first.dat back.inp", err)) << err;
    ASSERT_TRUE(w.convert(options + " back.inp again.dat", err)) << err;
    if (!exact) return;
    for (const std::string& d : differing_records(cards, w.read("again.dat"))) ADD_FAILURE() << d;
}

TEST(RoundTripText, ExamplesWrittenByTheConverterComeBackRecordForRecord) {
    // town_eps.dat was written by an earlier converter (see examples/README.md).
    for (const char* name : {"town", "net2", "net3"}) {
        SCOPED_TRACE(name);
        Work w;
        const std::string cards = read_text(fs::path(HYDRAN_SOURCE_DIR) / "examples" / (std::string(name) + ".dat"));
        ASSERT_FALSE(cards.empty());
        std::ofstream(w.path() / "first.dat", std::ios::binary) << cards;
        expect_round_trip(w, cards, "", true);
    }
}

// The public example networks as EPS, with tanks whose level a control
// watches (each on a junction of its own, joined by a pipe of no length),
// demand factors (Net1), specific demand changes (Net2, Net3) and pump
// curves of three points (Net1, Net3).
TEST(RoundTripText, EpsOfTheExampleNetworksComesBackRecordForRecord) {
    const fs::path networks = fs::path(HYDRAN_SOURCE_DIR) / ".." / "shared" / "networks";
    if (!fs::exists(networks / "Net1.inp")) GTEST_SKIP() << "no " << networks.string() << " here";
    for (const char* name : {"Net1", "Net2", "Net3", "c-town"}) {
        if (!fs::exists(networks / (std::string(name) + ".inp"))) continue;
        SCOPED_TRACE(name);
        Work w;
        std::string err;
        ASSERT_TRUE(w.convert("--eps --approximate '" + (networks / (std::string(name) + ".inp")).string() +
                                  "' first.dat",
                              err))
            << err;
        expect_round_trip(w, w.read("first.dat"), "--eps --approximate",
                          std::string(name) == "Net1" || std::string(name) == "Net2");
        if (std::string(name) == "Net3") {
            // Pump 335's curve as the INP gave it, not points of its fit.
            const std::string inp = w.read("back.inp");
            EXPECT_NE(inp.find(" 335\t0\t200\n 335\t8000\t138\n 335\t14000\t86\n"), std::string::npos) << inp;
        }
    }
}

}  // namespace
