// The program around the reader, the layout and the page writer.
#include "view/view_program.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "view/coords_file.h"
#include "view/html_page.h"
#include "view/lineplot_files.h"
#include "view/network_map.h"

namespace hydran::view {

namespace fs = std::filesystem;

const char* view_usage_text() {
    return "usage: hydran-view RESULTS [--geometry GEOMETRY] [--coords MAP.csv] [-o OUT.html]\n"
           "  Draws the LINEPLOT files of a HYDRAN run (the results data file RESULTS and\n"
           "  its geometry, by default RESULTS.geo beside it, else GEOMETRY beside it or\n"
           "  in the current folder) as one self-contained HTML page,\n"
           "  by default RESULTS with the extension .html. --coords takes the map file of\n"
           "  hydran-convert (kind,number,id,x,y[,reversed]) for the ids and places of the\n"
           "  elements; it must fit the network (every number of its kind, none twice).\n"
           "  Without it the network is laid out automatically.\n"
           "  Exit status: 0 page written, 1 files that cannot be read or do not fit each\n"
           "  other, 2 usage.\n";
}

namespace {

// Where hydran put the geometry of RESULTS: beside it as RESULTS.geo (a
// command-line run), else GEOMETRY beside it or in the current folder (a
// dialogue run). With none there, GEOMETRY beside RESULTS is the name the
// message gives.
std::string geometry_of_results(const fs::path& results) {
    fs::path beside = results;
    beside.replace_extension(".geo");
    const fs::path candidates[] = {beside, results.parent_path() / "GEOMETRY", "GEOMETRY"};
    std::error_code ec;
    for (const fs::path& c : candidates)
        if (c != results && fs::is_regular_file(c, ec)) return c.string();
    return (results.parent_path() / "GEOMETRY").string();
}

}  // namespace

bool parse_view_arguments(int argc, const char* const* argv, ViewOptions& o, bool& help,
                          std::string* error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                *error = std::string(a) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (a == "--geometry") {
            if (!value(o.geometry)) return false;
        } else if (a == "--coords") {
            if (!value(o.coords)) return false;
        } else if (a == "-o" || a == "--output") {
            if (!value(o.output)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + std::string(a);
            return false;
        } else if (o.results.empty()) {
            o.results = a;
        } else {
            *error = "one results file only";
            return false;
        }
    }
    if (o.results.empty()) {
        *error = "no results file named";
        return false;
    }
    fs::path results(o.results);
    if (o.geometry.empty()) o.geometry = geometry_of_results(results);
    if (o.output.empty()) {
        fs::path out = results;
        out.replace_extension(".html");
        // Never write the page over the file it is drawn from.
        if (out == results) out = fs::path(o.results + ".html");
        o.output = out.string();
    }
    return true;
}

namespace {

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    return bool(out);
}

}  // namespace

int run_view(const ViewOptions& o, std::FILE* err) {
    std::string error;
    LineplotRun run;
    if (!read_lineplot_files(o.results, o.geometry, run, &error)) {
        std::fprintf(err, "hydran-view: %s\n", error.c_str());
        return VIEW_FILES_FAULT;
    }
    CoordsFile coords;
    bool have_coords = !o.coords.empty();
    if (have_coords && !read_coords_file(o.coords, coords, &error)) {
        std::fprintf(err, "hydran-view: %s\n", error.c_str());
        return VIEW_FILES_FAULT;
    }
    std::vector<NetworkMap> maps(run.data_sets.size());
    for (size_t k = 0; k < run.data_sets.size(); ++k) {
        if (!make_network_map(run.data_sets[k].geometry, &run.data_sets[k].results,
                              have_coords ? &coords : nullptr, maps[k], &error)) {
            std::fprintf(err, "hydran-view: data set %zu: %s\n", k + 1, error.c_str());
            return VIEW_FILES_FAULT;
        }
        const DataSetResults& r = run.data_sets[k].results;
        if (r.ended_early)
            std::fprintf(err,
                         "hydran-view: data set %zu: the run ended early, at t = %.3f h, before the "
                         "values of that solution; the page shows the %zu solutions before it\n",
                         k + 1, double(r.end_time), r.solutions.size());
    }
    std::string page = make_page(run, maps, {o.results, o.geometry, o.coords});
    if (!write_text(o.output, page)) {
        std::fprintf(err, "hydran-view: %s: cannot be written\n", o.output.c_str());
        return VIEW_FILES_FAULT;
    }
    return VIEW_OK;
}

int view_main(int argc, const char* const* argv) {
    ViewOptions options;
    bool help = false;
    std::string error;
    if (!parse_view_arguments(argc, argv, options, help, &error)) {
        std::fprintf(stderr, "hydran-view: %s\n%s", error.c_str(), view_usage_text());
        return VIEW_USAGE;
    }
    if (help) {
        std::fputs(view_usage_text(), stdout);
        return VIEW_OK;
    }
    return run_view(options, stderr);
}

}  // namespace hydran::view
