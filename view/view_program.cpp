// The program around the reader, the layout and the page writer.
#include "view/view_program.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "records/file_identity.h"
#include "records/replaced_file.h"
#include "view/coords_file.h"
#include "view/html_page.h"
#include "view/lineplot_files.h"
#include "view/network_map.h"

namespace hydran::view {

namespace fs = std::filesystem;

// The options and defaults told here are carried out by parse_view_arguments and
// geometry_of_results, and the exit statuses by run_view and view_main, so a change there needs
// one here. The text ends in its own newline because view_main prints it with fputs, which adds
// none.
const char* view_usage_text() {
    return "usage: hydran-view [options] RESULTS\n"
           "Draws the LINEPLOT files of a HYDRAN run, the results data file RESULTS\n"
           "and its geometry, as one self-contained HTML page.\n"
           "\n"
           "options:\n"
           "  --geometry FILE   the geometry file of the run (default: RESULTS with the\n"
           "                    extension .geo, as hydran --lineplot writes it, else\n"
           "                    GEOMETRY beside RESULTS or in the current folder)\n"
           "  --coords MAP.csv  the map file of hydran-convert (kind,number,id,x,y\n"
           "                    [,reversed]) for the ids and places of the elements; it\n"
           "                    must fit the network (every number of its kind, none\n"
           "                    twice). Without it the network is laid out automatically\n"
           "  -o, --output PAGE the page (default: RESULTS with the extension .html);\n"
           "                    it may be none of the files it is drawn from\n"
           "  -h, --help        show this text\n"
           "  -V, --version     show the version\n"
           "\n"
           "exit status: 0 page written; 1 files that cannot be read or do not fit each\n"
           "other, or a page that cannot be written (nothing written); 2 wrong\n"
           "arguments, or a page that is one of its input files (nothing written).\n";
}

// HYDRAN_BUILD_VERSION is joined to its neighbours as adjacent literals, so it must be a macro
// that expands to a string literal, not a number or a variable.
const char* view_version_text() {
    return "hydran-view (HYDRAN VERSION - 3.20, build " HYDRAN_BUILD_VERSION ")\n";
}

namespace {

// Where hydran put the geometry of RESULTS: beside it as RESULTS.geo (a
// command-line run), else GEOMETRY beside it or in the current folder (a
// dialogue run). With none there, GEOMETRY beside RESULTS is the name the
// message gives.
std::string geometry_of_results(const fs::path& results) {
    // The extension is replaced, not appended: out/run.res gives out/run.geo, and a plain out/run
    // gives the same.
    fs::path beside = results;
    beside.replace_extension(".geo");
    // The order is the preference. For a results file named without a folder, parent_path() is
    // empty and the last two candidates are the same file.
    const fs::path candidates[] = {beside, results.parent_path() / "GEOMETRY", "GEOMETRY"};
    std::error_code ec;
    // A results file that itself ends in .geo equals the first candidate and is passed over, so it
    // is not taken for its own geometry. The error_code form keeps a folder that cannot be looked
    // into from throwing; it counts as not found.
    for (const fs::path& c : candidates)
        if (c != results && fs::is_regular_file(c, ec)) return c.string();
    return (results.parent_path() / "GEOMETRY").string();
}

}  // namespace

// Options and the results name may come in any order, so the defaults, which derive from the
// results name, are filled in only after the loop. Help and version return at once: later
// arguments go unchecked and the file names may still be empty, so the caller must test both
// before using them. A repeated option keeps its last value.
bool parse_view_arguments(int argc, const char* const* argv, ViewOptions& o, bool& help,
                          std::string* error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the next argument whatever it looks like, so "-o --coords" names a page
        // "--coords". It moves the loop's own i on, which keeps the value from being read again as
        // an argument.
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
        } else if (a == "--version" || a == "-V") {
            o.version = true;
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
            // A lone "-" also lands here as a file name, since the option test above wants more
            // than one character.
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
    if (o.geometry.empty()) {
        o.geometry = geometry_of_results(results);
        // Set even when no candidate exists and the name is only the fallback: it tells
        // say_unreadable that the user did not choose this file.
        o.geometry_found = true;
    }
    if (o.output.empty()) {
        // run.res gives run.html, while a results file net.html would give itself and so becomes
        // net.html.html.
        fs::path out = results;
        out.replace_extension(".html");
        // Never write the page over the file it is drawn from.
        if (out == results) out = fs::path(o.results + ".html");
        o.output = out.string();
    }
    return true;
}

namespace {

// The page may be none of the files it is drawn from, whatever the
// spelling of its name (a link, another path): false, with the message
// said, when it is.
bool page_is_no_input(const ViewOptions& o, std::FILE* err) {
    std::vector<RunFileName> files = {{"the results file", o.results}, {"the geometry file", o.geometry}};
    if (!o.coords.empty()) files.push_back({"the map file", o.coords});
    for (const RunFileName& input : files) {
        // Each input is compared with the page alone, so a match can only mean that pair; two
        // inputs that are the same file are not reported here. A negative first means no match.
        if (first_same_file({input, {"the page", o.output}}).first < 0) continue;
        std::fprintf(err,
                     "hydran-view: the page '%s' is %s '%s': nothing was written (name the page "
                     "with -o)\n",
                     o.output.c_str(), input.what.c_str(), input.name.c_str());
        return false;
    }
    return true;
}

// A message for LINEPLOT files that cannot be read together, with what to
// do where the geometry was looked for rather than named.
void say_unreadable(const ViewOptions& o, const std::string& error, std::FILE* err) {
    // A test for how the message begins. It depends on the wording read_lineplot_files uses for
    // the results file; were that to change, an unreadable results file could be reported as a
    // missing geometry.
    bool results_unreadable = error.rfind(o.results + ": cannot be read", 0) == 0;
    std::error_code ec;
    if (!results_unreadable && o.geometry_found && !fs::exists(o.geometry, ec)) {
        fs::path results(o.results);
        // Rebuilds the list of places tried in geometry_of_results, so the two must change
        // together. For out/run.res it reads "out/run.geo nor out/GEOMETRY nor ./GEOMETRY"; for a
        // bare run.res the middle place is left out, being the same as the last.
        fs::path beside = results;
        beside.replace_extension(".geo");
        std::string places = beside.string() + " nor ";
        if (!results.parent_path().empty()) places += (results.parent_path() / "GEOMETRY").string() + " nor ";
        std::fprintf(err,
                     "hydran-view: no geometry file for %s: neither %s./GEOMETRY is there "
                     "(hydran --lineplot writes it beside the results); name it with --geometry\n",
                     o.results.c_str(), places.c_str());
        return;
    }
    std::fprintf(err, "hydran-view: %s\n", error.c_str());
    if (!results_unreadable && o.geometry_found)
        std::fprintf(err,
                     "hydran-view: the geometry read was %s, found beside the results; a later "
                     "run may have replaced it: name the geometry file of the run that wrote %s "
                     "with --geometry\n",
                     o.geometry.c_str(), o.results.c_str());
}

size_t solution_count(const LineplotRun& run) {
    size_t n = 0;
    for (const DataSet& d : run.data_sets) n += d.results.solutions.size();
    return n;
}

}  // namespace

// Expects options completed by parse_view_arguments. The page is written in the last step that can
// fail, so every earlier return leaves an existing page untouched.
int run_view(const ViewOptions& o, std::FILE* err) {
    if (!page_is_no_input(o, err)) return VIEW_USAGE;
    std::string error;
    LineplotRun run;
    if (!read_lineplot_files(o.results, o.geometry, run, &error)) {
        say_unreadable(o, error, err);
        return VIEW_FILES_FAULT;
    }
    CoordsFile coords;
    bool have_coords = !o.coords.empty();
    if (have_coords && !read_coords_file(o.coords, coords, &error)) {
        std::fprintf(err, "hydran-view: %s\n", error.c_str());
        return VIEW_FILES_FAULT;
    }
    // Runs parallel to run.data_sets: maps[k] belongs to data set k, and make_page receives both.
    std::vector<NetworkMap> maps(run.data_sets.size());
    for (size_t k = 0; k < run.data_sets.size(); ++k) {
        // One map file serves all data sets and has to fit each of them; a null pointer asks for
        // the automatic layout. The first set that fails ends the run without a page.
        if (!make_network_map(run.data_sets[k].geometry, &run.data_sets[k].results,
                              have_coords ? &coords : nullptr, maps[k], &error)) {
            std::fprintf(err, "hydran-view: data set %zu: %s\n", k + 1, error.c_str());
            return VIEW_FILES_FAULT;
        }
        const DataSetResults& r = run.data_sets[k].results;
        // A notice only: the page is still made and the exit status stays VIEW_OK.
        if (r.ended_early)
            std::fprintf(err,
                         "hydran-view: data set %zu: the run ended early, at t = %.3f h, before the "
                         "values of that solution; the page shows the %zu solutions before it\n",
                         k + 1, double(r.end_time), r.solutions.size());
    }
    std::string page = make_page(run, maps, {o.results, o.geometry, o.coords});
    // Written whole under a scratch name first: a page that cannot be
    // written leaves the old one as it was.
    std::string failed;
    if (!replace_files({{o.output, page}}, failed)) {
        std::fprintf(err, "hydran-view: cannot write %s; nothing was written\n", failed.c_str());
        return VIEW_FILES_FAULT;
    }
    size_t sets = run.data_sets.size(), solutions = solution_count(run);
    // Without a map file the last two strings are empty and the line ends after the geometry name.
    // Like the errors it goes to err, even on success.
    std::fprintf(err, "hydran-view: wrote %s: %zu data set%s, %zu solution%s, from %s and %s%s%s\n",
                 o.output.c_str(), sets, sets == 1 ? "" : "s", solutions, solutions == 1 ? "" : "s",
                 o.results.c_str(), o.geometry.c_str(), o.coords.empty() ? "" : " with ",
                 o.coords.c_str());
    return VIEW_OK;
}

// Help and version go to stdout with status 0 and need no results file; usage errors go to stderr
// with status 2.
int view_main(int argc, const char* const* argv) {
    ViewOptions options;
    bool help = false;
    std::string error;
    if (!parse_view_arguments(argc, argv, options, help, &error)) {
        std::fprintf(stderr, "hydran-view: %s\ntry 'hydran-view --help'\n", error.c_str());
        return VIEW_USAGE;
    }
    if (help) {
        std::fputs(view_usage_text(), stdout);
        return VIEW_OK;
    }
    if (options.version) {
        std::fputs(view_version_text(), stdout);
        return VIEW_OK;
    }
    return run_view(options, stderr);
}

}  // namespace hydran::view
