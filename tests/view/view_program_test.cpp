// hydran-view on the LINEPLOT files of real runs: every example is read,
// with as many solutions as its report has; the command line's statuses;
// the map file's places.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "view/coords_file.h"
#include "view/lineplot_files.h"
#include "view/network_map.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using hydran::testing::read_text;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Scratch {
public:
    const fs::path& path() const { return folder_.path(); }
    int shell(const std::string& command) const {
        int status = std::system(("cd '" + path().string() + "' && " + command + " >out.txt 2>err.txt").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs an example with the LINEPLOT files: NAME.res and NAME.geo.
    int run_example(const std::string& name) const {
        fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / (name + ".dat"), path() / (name + ".dat"),
                      fs::copy_options::overwrite_existing);
        return shell(std::string(HYDRAN_EXE) + " --lineplot " + name + ".res " + name + ".dat " + name + ".rpt");
    }
    // Reads back the LINEPLOT files of a run of run_example.
    bool read_files(const std::string& name, hydran::view::LineplotRun& run, std::string& error) const {
        return hydran::view::read_lineplot_files((path() / (name + ".res")).string(),
                                                 (path() / (name + ".geo")).string(), run, &error);
    }
    int view(const std::string& arguments) const { return shell(std::string(HYDRAN_VIEW_EXE) + " " + arguments); }
    std::string err() const { return read_text(path() / "err.txt"); }

private:
    hydran::testing::TempFolder folder_{"hydran-view"};
};

class Example : public ::testing::TestWithParam<const char*> {};

// The report says how many solutions there were; the files must hold as
// many, with the pipe count of the data file's control record.
TEST_P(Example, FilesReadWithTheReportsSolutions) {
    Scratch s;
    std::string name = GetParam();
    ASSERT_EQ(s.run_example(name), 0);
    hydran::view::LineplotRun run;
    std::string error;
    ASSERT_TRUE(s.read_files(name, run, error)) << error;
    std::string report = read_text(s.path() / (name + ".rpt"));
    size_t solutions = 0;
    for (const auto& d : run.data_sets) solutions += d.results.solutions.size();
    EXPECT_EQ(int(solutions), count_of(report, "THE RESULTS ARE OBTAINED AFTER"));
    std::string data = read_text(s.path() / (name + ".dat"));
    EXPECT_EQ(int(run.data_sets[0].geometry.pipes.size()), std::stoi(data.substr(5, 5)));

    ASSERT_EQ(s.view(name + ".res"), 0) << s.err();
    std::string page = read_text(s.path() / (name + ".html"));
    // Nothing outside the page itself: no sources, links, requests.
    for (const char* outside : {" src=", "<link", "fetch(", "url(", "XMLHttpRequest", "import("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

// Pipes that pass closer than a fifth of the usual pipe length to a
// junction that is none of their ends: a reader would take them as joined.
// At most one pipe, or one in a hundred, may.
int pipes_through_junctions(const hydran::view::DataSetGeometry& g, const hydran::view::NetworkMap& map) {
    std::vector<hydran::view::Point> places(map.junction_xy);
    places.insert(places.end(), map.fixed_xy.begin(), map.fixed_xy.end());
    auto end_of = [&](size_t pipe, int node) -> int {
        if (node == 0) {
            for (size_t k = 0; k < g.fixed_grade_pipes.size(); ++k)
                if (g.fixed_grade_pipes[k] == int(pipe)) return int(g.junctions.size() + k);
            return -1;
        }
        for (size_t j = 0; j < g.junctions.size(); ++j)
            if (g.junctions[j] == node) return int(j);
        return -1;
    };
    std::vector<std::pair<int, int>> ends;
    std::vector<double> lengths;
    for (size_t i = 0; i < g.pipes.size(); ++i) {
        int a = end_of(i, g.pipes[i].node1), b = end_of(i, g.pipes[i].node2);
        ends.emplace_back(a, b);
        lengths.push_back(std::hypot(places[a].first - places[b].first, places[a].second - places[b].second));
    }
    std::sort(lengths.begin(), lengths.end());
    double near = 0.2 * lengths[lengths.size() / 2];
    int count = 0;
    for (auto [a, b] : ends) {
        auto [ax, ay] = places[a];
        double dx = places[b].first - ax, dy = places[b].second - ay, l2 = dx * dx + dy * dy;
        for (size_t j = 0; j < g.junctions.size(); ++j) {
            if (int(j) == a || int(j) == b || l2 == 0) continue;
            double t = std::clamp(((places[j].first - ax) * dx + (places[j].second - ay) * dy) / l2, 0.0, 1.0);
            if (std::hypot(places[j].first - ax - t * dx, places[j].second - ay - t * dy) < near) {
                ++count;
                break;
            }
        }
    }
    return count;
}

TEST_P(Example, LayoutKeepsPipesOffOtherJunctions) {
    Scratch s;
    std::string name = GetParam();
    ASSERT_EQ(s.run_example(name), 0);
    hydran::view::LineplotRun run;
    std::string error;
    ASSERT_TRUE(s.read_files(name, run, error)) << error;
    for (const auto& d : run.data_sets) {
        hydran::view::NetworkMap map;
        ASSERT_TRUE(hydran::view::make_network_map(d.geometry, nullptr, nullptr, map, &error)) << error;
        // Stress layout avoids it nearly always: a pipe or one in a hundred.
        EXPECT_LE(pipes_through_junctions(d.geometry, map), std::max(1, int(d.geometry.pipes.size()) / 100));
    }
}

// A network too large for stress majorisation (a grid of 1600 junctions)
// is laid out by the multilevel layout: every junction in a place of its
// own, and few pipes drawn across junctions they do not join.
TEST(GraphLayout, LargeNetworkGoesToTheMultilevelLayout) {
    constexpr int SIDE = 40;
    hydran::view::LayoutGraph graph;
    graph.node_count = SIDE * SIDE;
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c) {
            if (c + 1 < SIDE) graph.edges.emplace_back(r * SIDE + c, r * SIDE + c + 1);
            if (r + 1 < SIDE) graph.edges.emplace_back(r * SIDE + c, (r + 1) * SIDE + c);
        }
    ASSERT_STREQ(hydran::view::layout_engine(graph), "sfdp");
    std::vector<hydran::view::Point> places;
    std::string error;
    ASSERT_TRUE(hydran::view::lay_out_graph(graph, places, &error)) << error;
    std::vector<double> lengths;
    for (auto [a, b] : graph.edges)
        lengths.push_back(std::hypot(places[a].first - places[b].first, places[a].second - places[b].second));
    std::sort(lengths.begin(), lengths.end());
    double near = 0.2 * lengths[lengths.size() / 2];
    ASSERT_GT(near, 0.0);
    int across = 0;
    for (auto [a, b] : graph.edges) {
        auto [ax, ay] = places[a];
        double dx = places[b].first - ax, dy = places[b].second - ay, l2 = dx * dx + dy * dy;
        for (int j = 0; j < graph.node_count && l2 > 0; ++j) {
            if (j == a || j == b) continue;
            double t = std::clamp(((places[j].first - ax) * dx + (places[j].second - ay) * dy) / l2, 0.0, 1.0);
            if (std::hypot(places[j].first - ax - t * dx, places[j].second - ay - t * dy) < near) {
                ++across;
                break;
            }
        }
    }
    EXPECT_LE(across, int(graph.edges.size()) / 50);
    // With places to keep, the layout that keeps them is used.
    graph.fixed.assign(size_t(graph.node_count), std::nullopt);
    graph.fixed[0] = hydran::view::Point{0, 0};
    EXPECT_STREQ(hydran::view::layout_engine(graph), "neato");
}

INSTANTIATE_TEST_SUITE_P(View, Example,
                         ::testing::Values("town", "town_eps", "net2", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

// The LINEPLOT files of networks with control valves of every kind: a
// valve's line is solved in other terms than its pipe record gives (a PSV's
// line ends at a fixed grade node inside the solution), but the results
// file must still follow the geometry, record for record.
TEST(ViewProgram, NetworksOfEveryKindOfValveAreDrawn) {
    for (const char* name : {"control_valves", "sustaining_valves", "open_pressure_valves"}) {
        SCOPED_TRACE(name);
        Scratch s;
        const std::string inp = std::string(HYDRAN_INP_FIXTURES_DIR) + "/" + name + ".inp";
        ASSERT_EQ(s.shell(std::string(HYDRAN_CONVERT_EXE) + " '" + inp + "' v.dat"), 0) << s.err();
        ASSERT_EQ(s.shell(std::string(HYDRAN_EXE) + " --lineplot v.res v.dat v.rpt"), 0) << s.err();
        hydran::view::LineplotRun run;
        std::string error;
        ASSERT_TRUE(s.read_files("v", run, error)) << error;
        const std::string report = read_text(s.path() / "v.rpt");
        EXPECT_EQ(int(run.data_sets.at(0).results.solutions.size()), count_of(report, "THE RESULTS ARE OBTAINED AFTER"));
        EXPECT_EQ(s.view("v.res --coords v.map.csv"), 0) << s.err();
    }
}

TEST(ViewProgram, UnitsOfTheHeaderGoToThePage) {
    Scratch s;
    ASSERT_EQ(s.run_example("si_dw"), 0);
    ASSERT_EQ(s.view("si_dw.res -o page.html"), 0) << s.err();
    std::string page = read_text(s.path() / "page.html");
    EXPECT_NE(page.find("{\"unit\":5,"), std::string::npos);
    ASSERT_EQ(s.run_example("town"), 0);
    ASSERT_EQ(s.view("town.res -o page.html"), 0) << s.err();
    EXPECT_NE(read_text(s.path() / "page.html").find("{\"unit\":2,"), std::string::npos);
}

TEST(ViewProgram, StatusesOfTheCommandLine) {
    Scratch s;
    EXPECT_EQ(s.view(""), 2);
    EXPECT_EQ(s.view("a.res b.res"), 2);
    EXPECT_EQ(s.view("a.res --frobnicate"), 2);
    EXPECT_EQ(s.view("--help"), 0);
    EXPECT_EQ(s.view("missing.res"), 1);
    EXPECT_NE(s.err().find("missing.res: cannot be read (No such file or directory)"), std::string::npos) << s.err();
    // The files of two different runs.
    ASSERT_EQ(s.run_example("town"), 0);
    ASSERT_EQ(s.run_example("net2"), 0);
    EXPECT_EQ(s.view("net2.res --geometry town.geo"), 1);
    EXPECT_NE(s.err().find("net2.res: record "), std::string::npos) << s.err();
    EXPECT_FALSE(fs::exists(s.path() / "net2.html"));
}

// A page named as one of the files it is drawn from, by whatever spelling,
// is refused with status 2 before anything is read or written.
TEST(ViewProgram, PageThatIsAnInputIsRefusedAndNothingWritten) {
    Scratch s;
    fs::create_directory(s.path() / "out");
    fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / "town_eps.dat", s.path() / "town_eps.dat");
    ASSERT_EQ(s.shell(std::string(HYDRAN_EXE) + " --lineplot out/t.res town_eps.dat out/t.rpt"), 0);
    std::ofstream(s.path() / "t.map.csv") << "kind,number,id,x,y\n";
    fs::create_symlink("out/t.res", s.path() / "link.res");
    fs::create_hard_link(s.path() / "out/t.geo", s.path() / "hard.geo");
    const std::string res = read_text(s.path() / "out/t.res"), geo = read_text(s.path() / "out/t.geo");
    const struct {
        const char* arguments;
        const char* what;
    } cases[] = {
        {"out/t.res -o out/t.res", "the results file"},
        {"out/t.res -o ./out/../out/t.res", "the results file"},
        {"out/t.res --output link.res", "the results file"},
        {"out/t.res -o out/t.geo", "the geometry file"},
        {"out/t.res -o hard.geo", "the geometry file"},
        {"out/t.res --geometry hard.geo -o out/t.geo", "the geometry file"},
        {"out/t.res --coords t.map.csv -o ./t.map.csv", "the map file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.view(c.arguments), 2) << c.arguments;
        EXPECT_NE(s.err().find(std::string(c.what) + " '"), std::string::npos) << c.arguments << ": " << s.err();
        EXPECT_NE(s.err().find("nothing was written"), std::string::npos) << s.err();
    }
    EXPECT_EQ(read_text(s.path() / "out/t.res"), res);
    EXPECT_EQ(read_text(s.path() / "out/t.geo"), geo);
    EXPECT_EQ(read_text(s.path() / "t.map.csv"), "kind,number,id,x,y\n");
    EXPECT_FALSE(fs::exists(s.path() / "out/t.html"));
}

// Every message names the file and the system's reason and, where the
// viewer looked for the geometry itself, what to do.
TEST(ViewProgram, MessagesNameTheFileTheReasonAndWhatToDo) {
    Scratch s;
    fs::create_directory(s.path() / "out");
    fs::create_directory(s.path() / "other");
    for (const char* name : {"town_eps", "two_zone"})
        fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / (std::string(name) + ".dat"), s.path() / (std::string(name) + ".dat"));
    ASSERT_EQ(s.shell(std::string(HYDRAN_EXE) + " --lineplot out/t.res town_eps.dat out/t.rpt"), 0);
    ASSERT_EQ(s.shell(std::string(HYDRAN_EXE) + " --lineplot out/z.res two_zone.dat out/z.rpt"), 0);
    fs::copy_file(s.path() / "out/t.res", s.path() / "other/t.res");
    fs::copy_file(s.path() / "out/t.res", s.path() / "lone.res");
    fs::copy_file(s.path() / "out/z.geo", s.path() / "other/GEOMETRY");
    const struct {
        const char* arguments;
        std::vector<std::string> said;
        const char* not_said;
    } cases[] = {
        {"twon.res", {"twon.res: cannot be read (No such file or directory)"}, "GEOMETRY"},
        {"out", {"out: cannot be read (Is a directory)"}, "GEOMETRY"},
        {"out/t.res --geometry out/t.gel", {"out/t.gel: cannot be read (No such file or directory)"}, "--geometry"},
        {"out/t.res --coords nowhere.csv", {"nowhere.csv: cannot be read (No such file or directory)"}, "hydran-view: wrote"},
        {"lone.res", {"no geometry file for lone.res: neither lone.geo nor ./GEOMETRY is there", "name it with --geometry"}, "cannot be read"},
        {"other/t.res", {"the files do not belong together", "the geometry read was other/GEOMETRY", "with --geometry"}, "hydran-view: wrote"},
        {"out/t.res --geometry out/z.geo", {"the files do not belong together"}, "the geometry read was"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.view(c.arguments), 1) << c.arguments;
        for (const std::string& said : c.said) EXPECT_NE(s.err().find(said), std::string::npos) << c.arguments << ": " << s.err();
        EXPECT_EQ(s.err().find(c.not_said), std::string::npos) << c.arguments << ": " << s.err();
    }
    EXPECT_EQ(s.view("out/t.res -o nowhere/t.html"), 1);
    EXPECT_NE(s.err().find("cannot write nowhere/t.html: No such file or directory"), std::string::npos) << s.err();
    EXPECT_EQ(s.view("out/t.res -o /dev/full"), 1);
    EXPECT_NE(s.err().find("cannot write /dev/full: No space left on device; nothing was written"), std::string::npos) << s.err();
}

// The viewer says what it wrote; the page names the files it came from;
// --help lists every option and --version the build.
TEST(ViewProgram, SaysWhatItWroteAndThePageNamesItsFiles) {
    Scratch s;
    fs::create_directory(s.path() / "out");
    fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / "town_eps.dat", s.path() / "town_eps.dat");
    ASSERT_EQ(s.shell(std::string(HYDRAN_EXE) + " --lineplot out/t.res town_eps.dat out/t.rpt"), 0);
    ASSERT_EQ(s.view("out/t.res"), 0) << s.err();
    EXPECT_EQ(s.err(), "hydran-view: wrote out/t.html: 1 data set, 27 solutions, from out/t.res and out/t.geo\n");
    EXPECT_NE(read_text(s.path() / "out/t.html").find(R"("files":{"results":"out/t.res","geometry":"out/t.geo","coords":null})"),
              std::string::npos);
    // A page written again replaces the old one whole.
    ASSERT_EQ(s.view("out/t.res -o out/t.html"), 0) << s.err();
    EXPECT_EQ(count_of(read_text(s.path() / "out/t.html"), "<html"), 1);

    ASSERT_EQ(s.view("--help"), 0);
    std::string help = read_text(s.path() / "out.txt");
    for (const char* option : {"--geometry", "--coords", "-o, --output", "-h, --help", "-V, --version", "exit status"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // A file name that spells a marker of the page's template is only text.
    fs::copy_file(s.path() / "out/t.res", s.path() / "at@DATA@@SCRIPT@.res");
    fs::copy_file(s.path() / "out/t.geo", s.path() / "at@DATA@@SCRIPT@.geo");
    ASSERT_EQ(s.view("at@DATA@@SCRIPT@.res -o marked.html"), 0) << s.err();
    std::string marked = read_text(s.path() / "marked.html");
    EXPECT_NE(marked.find("<title>at@DATA@@SCRIPT@.res · HYDRAN</title>"), std::string::npos);
    EXPECT_EQ(count_of(marked, "<script"), 2);
    EXPECT_EQ(count_of(marked, "\"sets\":["), 1);
    ASSERT_EQ(s.view("-V"), 0);
    EXPECT_EQ(read_text(s.path() / "out.txt").rfind("hydran-view (HYDRAN VERSION - 3.20, build 3.20", 0), 0u)
        << read_text(s.path() / "out.txt");
}

TEST(ViewProgram, RunThatEndedEarlyIsShownAndSaid) {
    Scratch s;
    ASSERT_EQ(s.run_example("town_eps"), 0);
    // Keep the header, two solutions and the time of the third.
    std::string res = read_text(s.path() / "town_eps.res");
    hydran::view::LineplotRun run;
    std::string error;
    ASSERT_TRUE(s.read_files("town_eps", run, error)) << error;
    long keep = run.data_sets[0].results.solutions[2].first_record;  // its time record
    size_t at = 0;
    for (long r = 1; r <= keep; ++r) at = res.find('\n', at) + 1;
    std::ofstream(s.path() / "cut.res") << res.substr(0, at);
    ASSERT_EQ(s.view("cut.res --geometry town_eps.geo"), 0) << s.err();
    EXPECT_NE(s.err().find("the run ended early, at t = 2.000 h"), std::string::npos) << s.err();
    EXPECT_NE(read_text(s.path() / "cut.html").find("\"early\":2,"), std::string::npos);
}

TEST(CoordsFile, PlacesKindsAndIdsFromTheMapFile) {
    hydran::view::CoordsFile c;
    std::string error;
    ASSERT_TRUE(hydran::view::parse_coords("# made by hand\n"
                                           "kind,number,id,x,y\n"
                                           "junction,1,J-1,0,0\n"
                                           "junction,2,\"J,2\",100,0\n"
                                           "\n"
                                           "tank,2,T1,100,50\n"
                                           "reservoir,1,R1,-50,0\n"
                                           "pipe,3,P3,,\n",
                                           "map.csv", c, &error))
        << error;
    EXPECT_EQ(c.junctions.at(2).id, "J,2");
    EXPECT_FALSE(c.pipes.at(3).xy.has_value());

    hydran::view::DataSetGeometry g;
    g.pipes = {{1, 0, 1, 0, 8, 100}, {2, 2, 0, 0, 8, 100}, {3, 1, 2, 0, 8, 100}};
    g.junctions = {1, 2};
    g.fixed_grade_pipes = {0, 1};
    hydran::view::NetworkMap map;
    ASSERT_TRUE(hydran::view::make_network_map(g, nullptr, &c, map, &error)) << error;
    EXPECT_FALSE(map.laid_out);
    EXPECT_EQ(map.fixed_kind[0], hydran::view::FixedKind::Reservoir);
    EXPECT_EQ(map.fixed_kind[1], hydran::view::FixedKind::Tank);
    EXPECT_DOUBLE_EQ(map.fixed_xy[1].second, 50.0);
    EXPECT_EQ(map.pipe_id[2], "P3");

    // A fixed grade end the map file leaves out goes beside its junction,
    // away from the junction's other pipes; no layout is needed for it.
    c.reservoirs.clear();
    ASSERT_TRUE(hydran::view::make_network_map(g, nullptr, &c, map, &error)) << error;
    EXPECT_FALSE(map.laid_out);
    EXPECT_LT(map.fixed_xy[0].first, 0.0);
    EXPECT_DOUBLE_EQ(map.fixed_xy[0].second, 0.0);

    // Without a map file the same network is laid out, every place apart.
    ASSERT_TRUE(hydran::view::make_network_map(g, nullptr, nullptr, map, &error)) << error;
    EXPECT_TRUE(map.laid_out);
    EXPECT_NE(map.junction_xy[0], map.junction_xy[1]);
}

// A small network with a map file: reservoir R feeds junction 1 by pipe 1
// and junction 2 by pipe 2 (HYDRAN gives each its own fixed grade end);
// pipe 3 joins the junctions and carries a pump; tank T has junction 4 of
// its own (the converter's short pipe 5, named by no row, carries it);
// junction 3 hangs off junction 2 by pipe 4 without coordinates.
struct SmallNetwork {
    hydran::view::DataSetGeometry g;
    hydran::view::DataSetResults r;
    SmallNetwork() {
        g.pipes = {{1, 0, 1, 0, 8, 100}, {2, 0, 2, 0, 8, 100}, {3, 1, 2, 5, 8, 100},
                   {4, 2, 3, 0, 8, 100}, {5, 0, 4, 0, 8, 100}, {6, 4, 1, 0, 8, 100}};
        g.junctions = {1, 2, 3, 4};
        g.fixed_grade_pipes = {0, 1, 4};
        g.pump_pipes = {2};
        hydran::view::Solution s;
        s.fixed_grade = {210, 210, 150};
        r.solutions = {s, s};
        r.solutions[1].fixed_grade = {210, 210, 152};
    }
};
constexpr const char* SMALL_MAP =
    "kind,number,id,x,y,reversed\n"
    "junction,1,J1,0,0,\n"
    "junction,2,J2,100,0,\n"
    "junction,3,J3,,,\n"
    "reservoir,1,R,50,80,\n"
    "tank,4,T,0,-100,\n"
    "pipe,1,a,,,0\n"
    "pipe,2,b,,,1\n"
    "pump,3,PU-1,,,0\n"
    "pipe,3,c,,,0\n"
    "pipe,4,d,,,0\n"
    "pipe,6,e,,,0\n";

TEST(MapFile, KindsIdsSymbolsAndMissingPlaces) {
    SmallNetwork n;
    hydran::view::CoordsFile c;
    std::string error;
    ASSERT_TRUE(hydran::view::parse_coords(SMALL_MAP, "map.csv", c, &error)) << error;
    hydran::view::NetworkMap map;
    ASSERT_TRUE(hydran::view::make_network_map(n.g, &n.r, &c, map, &error)) << error;
    // The pump's id names the pipe it was joined with; the sixth column.
    EXPECT_EQ(map.pipe_id[2], "PU-1");
    EXPECT_TRUE(map.pipe_reversed[1]);
    EXPECT_FALSE(map.pipe_reversed[0]);
    // Reservoir R: pipe 2's end holds the same grade throughout and is drawn
    // with pipe 1's symbol, at its place.
    EXPECT_EQ(map.fixed_symbol[0], 4);
    EXPECT_EQ(map.fixed_symbol[1], 4);
    EXPECT_EQ(map.fixed_id[1], "R");
    EXPECT_EQ(map.fixed_xy[1], map.fixed_xy[0]);
    // Tank T stands on junction 4; the converter's pipe 5 carries it.
    EXPECT_TRUE(map.junction_is_tank[3]);
    EXPECT_EQ(map.junction_id[3], "T");
    EXPECT_EQ(map.fixed_symbol[2], 3);
    EXPECT_EQ(map.fixed_kind[2], hydran::view::FixedKind::Tank);
    EXPECT_TRUE(map.pipe_added[4]);
    EXPECT_FALSE(map.pipe_added[3]);
    EXPECT_FALSE(map.junction_added[3]);
    // Junction 3 had no place: it goes a pipe length from junction 2, away
    // from junction 2's other neighbours, and is counted; the map is not
    // said to be laid out.
    EXPECT_FALSE(map.laid_out);
    EXPECT_EQ(map.placed, 1);
    EXPECT_GT(map.junction_xy[2].first, 100.0);
    EXPECT_NEAR(std::hypot(map.junction_xy[2].first - 100.0, map.junction_xy[2].second), 100.0, 1e-9);
}

struct Misfit {
    const char* name;
    const char* from;  // a line of SMALL_MAP, replaced by `to`
    const char* to;
    const char* message;
};
void PrintTo(const Misfit& m, std::ostream* os) { *os << m.name; }

class MapFileMisfit : public ::testing::TestWithParam<Misfit> {};

// A map file of another network, of numbers shifted by one, or naming an
// element twice, is refused with the line it goes wrong.
TEST_P(MapFileMisfit, IsRefusedNamingTheLine) {
    SmallNetwork n;
    std::string text = SMALL_MAP;
    size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(GetParam().from).size(), GetParam().to);
    hydran::view::CoordsFile c;
    hydran::view::NetworkMap map;
    std::string error;
    bool ok = hydran::view::parse_coords(text, "map.csv", c, &error) &&
              hydran::view::make_network_map(n.g, &n.r, &c, map, &error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    MapFile, MapFileMisfit,
    ::testing::Values(
        Misfit{"UnknownJunction", "junction,3,J3,,,", "junction,7,J3,,,", "map.csv: line 4: junction 7 is no junction"},
        Misfit{"UnknownPipe", "pipe,4,d,,,0", "pipe,9,d,,,0", "map.csv: line 11: pipe 9 is no pipe"},
        Misfit{"PumpOnPipeWithoutPump", "pipe,4,d,,,0", "pump,4,d,,,0", "line 11: pump 4: pipe 4 of the network has no pump"},
        Misfit{"ReservoirWithoutFixedEnd", "reservoir,1,R,50,80,", "reservoir,3,R,50,80,", "line 5: reservoir 3: the network has no pipe 3 with a fixed grade end"},
        Misfit{"TankOfNothing", "tank,4,T,0,-100,", "tank,6,T,0,-100,", "line 6: tank 6: the network has neither"},
        Misfit{"FixedEndTwice", "tank,4,T,0,-100,", "tank,1,T,0,-100,", "the fixed grade end of pipe 1 is named twice"},
        Misfit{"JunctionTwice", "junction,3,J3,,,", "junction,2,J3,,,", "line 4: junction 2 is named twice (also on line 3)"},
        Misfit{"PumpAndValve", "pipe,4,d,,,0", "valve,3,d,,,0", "line 11: pipe 3 is named as a pump and as a valve"},
        Misfit{"ReversedNotAFlag", "pipe,4,d,,,0", "pipe,4,d,,,yes", "line 11: reversed is 'yes'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewProgram, MapFileOfAnotherNetworkExitsOneNamingTheLine) {
    Scratch s;
    ASSERT_EQ(s.run_example("town"), 0);
    std::ofstream(s.path() / "other.map.csv") << "kind,number,id,x,y\njunction,11,A,0,0\njunction,999,B,1,1\n";
    EXPECT_EQ(s.view("town.res --coords other.map.csv"), 1);
    EXPECT_NE(s.err().find("other.map.csv: line 3: junction 999 is no junction of the network"), std::string::npos) << s.err();
    EXPECT_FALSE(fs::exists(s.path() / "town.html"));
}

struct BadCoords {
    const char* name;
    const char* text;
    const char* message;
};
void PrintTo(const BadCoords& c, std::ostream* os) { *os << c.name; }

class BadCoordsFile : public ::testing::TestWithParam<BadCoords> {};

TEST_P(BadCoordsFile, IsRefusedNamingTheLine) {
    hydran::view::CoordsFile c;
    std::string error;
    EXPECT_FALSE(hydran::view::parse_coords(GetParam().text, "map.csv", c, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    CoordsFile, BadCoordsFile,
    ::testing::Values(BadCoords{"NoHeader", "junction,1,J,0,0\n", "line 1: expected the header"},
                      BadCoords{"UnknownKind", "kind,number,id,x,y\nhydrant,1,H,0,0\n", "line 2: unknown kind 'hydrant'"},
                      BadCoords{"NumberNotWhole", "kind,number,id,x,y\n#\njunction,1.5,J,0,0\n", "line 3: the number '1.5'"},
                      BadCoords{"BadCoordinate", "kind,number,id,x,y\njunction,1,J,east,0\n", "line 2: the coordinates"},
                      BadCoords{"CoordinateNotFinite", "kind,number,id,x,y\njunction,1,J,nan,inf\n", "line 2: the coordinates"},
                      BadCoords{"ShortLine", "kind,number,id,x,y\njunction,1\n", "line 2: expected five fields"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
