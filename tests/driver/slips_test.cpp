// The slips a new user makes on the command line and in the dialogue: each
// is refused with a message that names the file and the system's reason,
// with its exit status, and every file there before is byte for byte as it
// was. The LINEPLOT geometry goes beside its results file, so that runs in
// one folder keep their own pairs and the viewer finds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace hydran::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every regular file under the folder with its contents, but for the
// runner's own (.console-in and the like).
std::map<std::string, std::string> files_of(const ScratchFolder& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = fs::relative(e.path(), dir.path()).string();
        if (e.is_regular_file() && name[0] != '.') files[name] = dir.read(name);
    }
    return files;
}

// A network in the INP format, as a user would have it.
const char* const INP_NETWORK =
    "[TITLE]\nA user's network\n\n[JUNCTIONS]\n;ID Elev Demand\n 2 700 100\n\n"
    "[RESERVOIRS]\n 1 800\n\n[PIPES]\n 1 1 2 1000 12 100 0 Open\n\n[END]\n";

TEST(Slips, EachIsRefusedWithItsReasonAndLeavesEveryFile) {
    const struct {
        const char* name;
        std::vector<std::string> args;  // empty: the dialogue, with `console`
        std::string console;
        int status;
        std::vector<std::string> said;  // on standard error (the dialogue: output)
    } slips[] = {
        {"the input as the report", {"town.dat", "./town.dat"}, "", 2,
         {"THE REPORT FILE './town.dat' IS THE INPUT DATA FILE 'town.dat'", "NO FILE WAS OPENED"}},
        {"the report as the results", {"--lineplot", "old.rpt", "town.dat", "old.rpt"}, "", 2,
         {"THE REPORT FILE 'old.rpt' IS THE RESULTS DATA FILE 'old.rpt'"}},
        {"the results as their own geometry", {"--lineplot", "old.geo", "town.dat", "new.rpt"}, "", 2,
         {"THE GEOMETRY FILE 'old.geo' IS THE RESULTS DATA FILE 'old.geo'"}},
        {"a folder as the input", {"adir", "new.rpt"}, "", 1,
         {"CANNOT OPEN THE INPUT DATA FILE 'adir': Is a directory"}},
        {"a folder as the report", {"town.dat", "adir"}, "", 1,
         {"CANNOT OPEN THE REPORT FILE 'adir': Is a directory"}},
        {"a missing folder", {"town.dat", "nodir/new.rpt"}, "", 1,
         {"CANNOT OPEN THE REPORT FILE 'nodir/new.rpt': No such file or directory (THERE IS NO FOLDER 'nodir')"}},
        {"a missing input", {"Nte1.dat", "new.rpt"}, "", 1,
         {"CANNOT OPEN THE INPUT DATA FILE 'Nte1.dat': No such file or directory"}},
        {"an INP network under another name", {"net.txt", "new.rpt"}, "", 1,
         {"'net.txt': IT IS AN INP NETWORK, NOT CARD IMAGES", "hydran-convert NAME.inp NAME.dat"}},
        {"an INP network in the dialogue", {}, "\nnet.inp\nnew.rpt\nN\n", 1,
         {"'net.inp': IT IS AN INP NETWORK, NOT CARD IMAGES", "hydran NAME.inp REPORT"}},
        {"a folder in the dialogue", {}, "\nadir\nnew.rpt\nN\n", 1,
         {"CANNOT OPEN THE INPUT DATA FILE 'adir': Is a directory"}},
    };
    for (const auto& slip : slips) {
        SCOPED_TRACE(slip.name);
        ScratchFolder dir;
        dir.write("town.dat", example("town.dat"));
        dir.write("old.rpt", "AN OLD REPORT\n");
        dir.write("old.geo", "AN OLD GEOMETRY\n");
        dir.write("net.inp", INP_NETWORK);
        dir.write("net.txt", INP_NETWORK);
        fs::create_directory(fs::path(dir.path()) / "adir");
        dir.write("adir/kept.txt", "KEPT\n");
        const auto before = files_of(dir);
        ProgramRun r = dir.run(slip.console, slip.args);
        EXPECT_EQ(r.status, slip.status);
        const std::string& said = slip.args.empty() ? r.out : r.err;
        for (const std::string& part : slip.said) EXPECT_TRUE(contains(said, part)) << said;
        EXPECT_FALSE(contains(said, "RECORD")) << said;
        EXPECT_EQ(files_of(dir), before);
    }
}

// Without read permission (not testable as root, who reads every file).
TEST(Slips, UnreadableInputIsNamedWithTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
    ScratchFolder dir;
    dir.write("town.dat", example("town.dat"));
    fs::permissions(fs::path(dir.path()) / "town.dat", fs::perms::owner_write);
    ProgramRun r = dir.run("", {"town.dat", "new.rpt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "CANNOT OPEN THE INPUT DATA FILE 'town.dat': Permission denied")) << r.err;
    EXPECT_FALSE(dir.exists("new.rpt"));
}

// Two runs in one folder, their results in a subfolder: each geometry sits
// beside its results under the results' name, none in the current folder,
// and the viewer opens both runs by their results files alone.
TEST(LineplotFiles, GeometryGoesBesideItsResultsFile) {
    ScratchFolder dir;
    dir.write("town.dat", example("town.dat"));
    dir.write("two_zone.dat", example("two_zone.dat"));
    fs::create_directory(fs::path(dir.path()) / "out");
    ASSERT_EQ(dir.run("", {"--lineplot", "out/t.res", "town.dat", "out/t.rpt"}).status, 0);
    ASSERT_EQ(dir.run("", {"--lineplot", "out/z", "two_zone.dat", "out/z.rpt"}).status, 0);
    EXPECT_FALSE(dir.exists("GEOMETRY"));
    EXPECT_FALSE(dir.exists("out/GEOMETRY"));
    // The dialogue's GEOMETRY of the same data: the same bytes.
    ASSERT_EQ(dir.run("\ntown.dat\nd.rpt\nY\nd.res\n").status, 0);
    EXPECT_EQ(dir.read("out/t.geo"), dir.read("GEOMETRY"));
    EXPECT_TRUE(dir.exists("out/z.geo"));
    EXPECT_NE(dir.read("out/z.geo"), dir.read("out/t.geo"));
#if HYDRAN_VIEW_LAYOUT
    ProgramRun viewed = dir.shell("PATH='" HYDRAN_PROGRAM_PATH
                                  "':\"$PATH\" && hydran-view out/t.res && hydran-view out/z");
    EXPECT_EQ(viewed.status, 0) << viewed.err;
    EXPECT_TRUE(dir.exists("out/t.html"));
#endif
}

}  // namespace
}  // namespace hydran::testing
