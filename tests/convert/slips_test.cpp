// The slips of a user of hydran-convert, and of hydran run on an INP file:
// an output that is the input or another output, a folder, a missing
// folder, a missing or unreadable file. Each ends with its status and a
// message naming the file and the system's reason, and every file there
// before is byte for byte as it was, none added.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::read_text;

const char* const NETWORK =
    "[TITLE]\nslips\n[JUNCTIONS]\n A 100 10\n B 90 20\n[RESERVOIRS]\n R 200\n"
    "[PIPES]\n P1 R A 1000 12 100 0 Open\n P2 A B 800 8 100 0 Open\n[OPTIONS]\n Units GPM\n[END]\n";

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/hydran_slips_XXXXXX";
        dir_ = mkdtemp(pattern);
        write("net.inp", NETWORK);
        write("old.dat", "AN OLD DATA FILE\n");
        write("old.map.csv", "AN OLD MAP FILE\n");
        write("town.dat", read_text(fs::path(HYDRAN_SOURCE_DIR) / "examples" / "town.dat"));
        fs::create_directory(dir_ / "adir");
        fs::create_directory(dir_ / "d.inp");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Runs a program with `args`; its standard error in err, its output in out.
    int run(const char* exe, const std::string& args) {
        std::string cmd = "cd '" + dir_.string() + "' && HYDRAN_NO_SPOOLER=1 '" + exe + "' " + args +
                          " > ../" + dir_.filename().string() + ".out 2> ../" + dir_.filename().string() +
                          ".err < /dev/null";
        int status = std::system(cmd.c_str());
        out = read_text(dir_.string() + ".out");
        err = read_text(dir_.string() + ".err");
        fs::remove(dir_.string() + ".out");
        fs::remove(dir_.string() + ".err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            all[fs::relative(e.path(), dir_).string()] = e.is_regular_file() ? read_text(e.path()) : "(folder)";
        return all;
    }
    const fs::path& path() const { return dir_; }
    std::string out, err;

private:
    fs::path dir_;
};

struct Slip {
    bool hydran;  // else hydran-convert
    const char* args;
    int status;
    const char* said;  // a part of standard error
};

TEST(Slips, EveryOneLeavesEveryFileAsItWas) {
    const Slip slips[] = {
        // An output that is the input or another output: status 2.
        {false, "net.inp net.inp", 2, "OUT 'net.inp' is IN 'net.inp': nothing was written"},
        {false, "net.inp ./adir/../net.inp", 2, "OUT './adir/../net.inp' is IN 'net.inp'"},
        {false, "net.inp net1.dat --map net.inp", 2, "the map file 'net.inp' is IN 'net.inp'"},
        {false, "net.inp old.dat --map old.dat", 2, "the map file 'old.dat' is OUT 'old.dat'"},
        // Into INP, --map is the map file of IN, read.
        {false, "town.dat t.inp --map town.dat", 2, "the map file of IN 'town.dat' is IN 'town.dat'"},
        {false, "town.dat t.inp --map t.inp", 2, "OUT 't.inp' is the map file of IN 't.inp'"},
        {false, "town.dat t.inp --map t.map.csv", 2, "the map file 't.map.csv' is the map file of IN 't.map.csv'"},
        {false, "town.dat t.inp --map nomap.csv", 1, "cannot read the map file nomap.csv: No such file or directory"},
        {false, "town.dat t.inp --map old.dat", 1, "old.dat: line 1: "},
        {true, "net.inp net.inp", 2, "THE REPORT FILE 'net.inp' IS THE INPUT DATA FILE 'net.inp'"},
        {true, "net.inp r.rpt --frobnicate", 2, "hydran: unknown option '--frobnicate'"},
        {true, "net.inp r.rpt extra.txt", 2, "too many file names: 'extra.txt' after INPUT and REPORT"},
        {true, "--lineplot r.map.csv net.inp r.rpt", 2,
         "THE MAP FILE 'r.map.csv' IS THE RESULTS DATA FILE 'r.map.csv'"},
        // Files that cannot be read or written: status 1.
        {false, "Nte1.inp n.dat", 1, "cannot read Nte1.inp: No such file or directory"},
        {false, "d.inp n.dat", 1, "cannot read d.inp: Is a directory"},
        {false, "Nte1.dat n.inp", 1, "cannot read Nte1.dat: No such file or directory"},
        {false, "adir n.inp", 1, "cannot read adir: Is a directory"},
        {false, "net.inp adir", 1, "cannot write adir: Is a directory; nothing was written"},
        {false, "net.inp nodir/net1.dat", 1,
         "cannot write nodir/net1.dat: No such file or directory (there is no folder nodir)"},
        // The data file could be written, its map file not: neither is.
        {false, "net.inp old.dat --map nodir/m.csv", 1, "cannot write nodir/m.csv"},
        {false, "net.inp old.dat --map adir", 1, "cannot write adir: Is a directory"},
        {true, "Nte1.inp r.rpt", 1, "cannot read Nte1.inp: No such file or directory"},
        {true, "d.inp r.rpt", 1, "cannot read d.inp: Is a directory"},
        {true, "net.inp nodir/r.rpt", 1,
         "cannot write the map file nodir/r.map.csv: No such file or directory (there is no folder nodir)"},
    };
    for (const Slip& slip : slips) {
        SCOPED_TRACE(std::string(slip.hydran ? "hydran " : "hydran-convert ") + slip.args);
        Folder f;
        const auto before = f.files();
        EXPECT_EQ(f.run(slip.hydran ? HYDRAN_EXE : CONVERT_EXE, slip.args), slip.status);
        EXPECT_NE(f.err.find(slip.said), std::string::npos) << f.err;
        EXPECT_EQ(f.files(), before);
    }
}

TEST(Slips, UnreadableInputIsNamedWithTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
    Folder f;
    fs::permissions(f.path() / "net.inp", fs::perms::owner_write);
    EXPECT_EQ(f.run(CONVERT_EXE, "net.inp n.dat"), 1);
    EXPECT_NE(f.err.find("cannot read net.inp: Permission denied"), std::string::npos) << f.err;
    EXPECT_EQ(f.run(HYDRAN_EXE, "net.inp r.rpt"), 1);
    EXPECT_NE(f.err.find("cannot read net.inp: Permission denied"), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(f.path() / "n.dat"));
}

// A good conversion over old files replaces them whole, keeping their
// permissions, and leaves no scratch file behind.
TEST(Slips, ConversionReplacesOldFilesWholeAndLeavesNoScratchFile) {
    Folder f;
    fs::permissions(f.path() / "old.dat", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(f.run(CONVERT_EXE, "net.inp old.dat"), 0) << f.err;
    EXPECT_EQ(read_text(f.path() / "old.dat").rfind("    2", 0), std::string::npos);
    EXPECT_NE(read_text(f.path() / "old.map.csv").find("junction,"), std::string::npos);
    EXPECT_EQ(fs::status(f.path() / "old.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& e : fs::directory_iterator(f.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    // The report on /dev/null: a device is written, never replaced.
    ASSERT_EQ(f.run(CONVERT_EXE, "net.inp /dev/null --map m.csv"), 0) << f.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(Conventions, HelpAndVersionOnEveryProgram) {
    for (const char* exe : {CONVERT_EXE, HYDRAN_EXE}) {
        for (const char* option : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(exe) + " " + option);
            Folder f;
            EXPECT_EQ(f.run(exe, option), 0);
            EXPECT_EQ(f.out.rfind("usage: ", 0), 0u) << f.out;
            EXPECT_EQ(f.err, "");
        }
        for (const char* option : {"-V", "--version"}) {
            SCOPED_TRACE(std::string(exe) + " " + option);
            Folder f;
            EXPECT_EQ(f.run(exe, option), 0);
            EXPECT_NE(f.out.find("HYDRAN VERSION - 3.20"), std::string::npos) << f.out;
        }
    }
    // With an INP input, the help is shown and nothing imported or written.
    {
        Folder g;
        const auto before = g.files();
        EXPECT_EQ(g.run(HYDRAN_EXE, "net.inp r.rpt --help"), 0);
        EXPECT_EQ(g.out.rfind("usage: hydran", 0), 0u) << g.out;
        EXPECT_EQ(g.files(), before);
    }
    // A wrong argument is named, with the way to the help.
    Folder f;
    EXPECT_EQ(f.run(CONVERT_EXE, "--frobnicate net.inp n.dat"), 2);
    EXPECT_EQ(f.err, "hydran-convert: unknown option '--frobnicate'\ntry 'hydran-convert --help'\n");
}

}  // namespace
