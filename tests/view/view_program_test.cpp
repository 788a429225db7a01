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

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/hydran_view_XXXXXX";
        if (const char* made = mkdtemp(pattern)) path_ = made;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    int shell(const std::string& command) const {
        int status = std::system(("cd '" + path_.string() + "' && " + command + " >out.txt 2>err.txt").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs an example with the LINEPLOT files: NAME.res and GEOMETRY.
    int run_example(const std::string& name) const {
        fs::copy_file(fs::path(HYDRAN_EXAMPLES_DIR) / (name + ".dat"), path_ / (name + ".dat"),
                      fs::copy_options::overwrite_existing);
        return shell(std::string(HYDRAN_EXE) + " --lineplot " + name + ".res " + name + ".dat " + name + ".rpt");
    }
    int view(const std::string& arguments) const { return shell(std::string(HYDRAN_VIEW_EXE) + " " + arguments); }
    std::string err() const { return read_text(path_ / "err.txt"); }

private:
    fs::path path_;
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
    ASSERT_TRUE(hydran::view::read_lineplot_files((s.path() / (name + ".res")).string(),
                                                  (s.path() / "GEOMETRY").string(), run, &error))
        << error;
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
    ASSERT_TRUE(hydran::view::read_lineplot_files((s.path() / (name + ".res")).string(),
                                                  (s.path() / "GEOMETRY").string(), run, &error));
    for (const auto& d : run.data_sets) {
        hydran::view::NetworkMap map;
        ASSERT_TRUE(hydran::view::make_network_map(d.geometry, nullptr, nullptr, map, &error)) << error;
        // Stress layout avoids it nearly always: a pipe or one in a hundred.
        EXPECT_LE(pipes_through_junctions(d.geometry, map), std::max(1, int(d.geometry.pipes.size()) / 100));
    }
}

INSTANTIATE_TEST_SUITE_P(View, Example,
                         ::testing::Values("town", "town_eps", "net2", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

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
    EXPECT_NE(s.err().find("GEOMETRY: cannot be read"), std::string::npos) << s.err();
    // The files of two different runs.
    ASSERT_EQ(s.run_example("town"), 0);
    fs::rename(s.path() / "GEOMETRY", s.path() / "town.geo");
    ASSERT_EQ(s.run_example("net2"), 0);
    EXPECT_EQ(s.view("net2.res --geometry town.geo"), 1);
    EXPECT_NE(s.err().find("net2.res: record "), std::string::npos) << s.err();
    EXPECT_FALSE(fs::exists(s.path() / "net2.html"));
}

TEST(ViewProgram, RunThatEndedEarlyIsShownAndSaid) {
    Scratch s;
    ASSERT_EQ(s.run_example("town_eps"), 0);
    // Keep the header, two solutions and the time of the third.
    std::string res = read_text(s.path() / "town_eps.res");
    hydran::view::LineplotRun run;
    std::string error;
    ASSERT_TRUE(hydran::view::read_lineplot_files((s.path() / "town_eps.res").string(),
                                                  (s.path() / "GEOMETRY").string(), run, &error));
    long keep = run.data_sets[0].results.solutions[2].first_record;  // its time record
    size_t at = 0;
    for (long r = 1; r <= keep; ++r) at = res.find('\n', at) + 1;
    std::ofstream(s.path() / "cut.res") << res.substr(0, at);
    ASSERT_EQ(s.view("cut.res"), 0) << s.err();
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
