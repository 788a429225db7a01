#include "driver/inp_run.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/map_ids.h"
#include "driver/run.h"
#include "inp/file_names.h"
#include "inp/import.h"
#include "inp/map_file.h"
#include "records/file_identity.h"
#include "records/replaced_file.h"

namespace hydran {

using namespace inp;

namespace {

// The command line with the import options taken out; the positions of
// INPUT and REPORT among the rest.
struct InpArguments {
    std::vector<std::string> rest;
    int input = -1, report = -1;
    std::string results;  // of --lineplot
    std::string results_folder;  // of --results
    ImportOptions options;
    bool import_option = false, time_given = false, period_given = false;
    std::string complaint;
};

InpArguments split_arguments(int argc, const char* const* argv) {
    InpArguments a;
    a.rest.push_back(argv[0]);
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (option && (arg == "--eps" || arg == "--approximate")) {
            (arg == "--eps" ? a.options.eps : a.options.approximate) = true;
            a.import_option = true;
            continue;
        }
        if (option && arg == "--time") {
            a.import_option = a.time_given = true;
            if (i + 1 >= argc || !parse_number(argv[i + 1], a.options.time) || a.options.time < 0)
                a.complaint = "option '--time' needs hours >= 0";
            ++i;
            continue;
        }
        if (option && arg == "--period") {
            a.import_option = a.period_given = true;
            double minutes = 0;
            if (i + 1 >= argc || !parse_number(argv[i + 1], minutes) || !(minutes > 0))
                a.complaint = "option '--period' needs minutes > 0";
            else
                a.options.period = minutes / 60.0;
            ++i;
            continue;
        }
        a.rest.push_back(arg);
        if (option && arg == "--") options_ended = true;
        if (option && arg == "--results" && i + 1 < argc) {
            a.results_folder = argv[++i];
            a.rest.push_back(a.results_folder);
        }
        if (option && arg == "--lineplot" && i + 1 < argc) {
            a.results = argv[++i];
            a.rest.push_back(a.results);
        }
        if (option) continue;
        if (a.input < 0) a.input = int(a.rest.size()) - 1;
        else if (a.report < 0) a.report = int(a.rest.size()) - 1;
    }
    if (a.options.eps && a.time_given) a.complaint = "--eps and --time exclude each other";
    if (a.period_given && !a.options.eps && a.complaint.empty()) a.complaint = "--period needs --eps";
    return a;
}

// The text after its first `records` lines.
std::string_view after_records(std::string_view text, long records) {
    std::size_t at = 0;
    for (long k = 0; k < records && at < text.size(); ++k) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return text.substr(at);
}

// The records of the INP file for the run, or false with every reason said.
// With `read`, their first data set is kept there as their check read it.
bool import_records(const std::string& path, const ImportOptions& options, std::string& text,
                    ImportResult& r, RecordFields& fields, ReadDataSet* read) {
    InpFile inp;
    std::string why;
    if (!read_inp_file(path, inp, &why)) {
        std::fprintf(stderr, "hydran: cannot read %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    import_inp(std::move(inp), base_name(path), options, r);
    fields = write_imported_records(r, text, read);
    for (const std::string& n : r.notes) std::fprintf(stderr, "hydran: note: %s\n", n.c_str());
    for (const std::string& why : r.refusals)
        std::fprintf(stderr, "hydran: cannot run %s: %s\n", path.c_str(), why.c_str());
    return r.refusals.empty();
}

}  // namespace

int run_inp_command_line(FileUnits& io, int argc, const char* const* argv) {
    // The help and the version are shown as they stand, with nothing
    // imported or written.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version") return -1;
    }
    InpArguments a = split_arguments(argc, argv);
    bool inp = a.input >= 0 && extension_of(a.rest[size_t(a.input)]) == "INP";
    if (!inp && !a.import_option) return -1;
    if (!inp || !a.complaint.empty()) {
        std::fprintf(stderr, "hydran: %s\ntry 'hydran --help'\n",
                     !a.complaint.empty() ? a.complaint.c_str()
                                          : "--eps, --period, --time and --approximate need an INP input file");
        return 2;
    }
    {
        std::vector<const char*> rest;
        for (const std::string& r : a.rest) rest.push_back(r.c_str());
        if (std::string wrong = wrong_arguments(int(rest.size()), rest.data()); !wrong.empty()) {
            std::fprintf(stderr, "hydran: %s\ntry 'hydran --help'\n", wrong.c_str());
            return 2;
        }
    }
    const std::string input = a.rest[size_t(a.input)];
    const std::string report = a.report >= 0 ? a.rest[size_t(a.report)] : "";
    const std::string map = without_extension(report.empty() ? input : report) + ".map.csv";
    // Every file of the run, so that none is written over another before
    // the run itself compares its own.
    std::vector<RunFileName> files = {{"INPUT DATA FILE", input}};
    if (!a.results.empty()) {
        files.push_back({"RESULTS DATA FILE", a.results});
        files.push_back({"GEOMETRY FILE", geometry_file_beside(a.results)});
    }
    if (!report.empty()) files.push_back({"REPORT FILE", report});
    if (!a.results_folder.empty())
        for (const char* csv : RESULTS_CSV_FILES) files.push_back({"RESULTS CSV FILE", a.results_folder + "/" + csv});
    files.push_back({"MAP FILE", map});
    if (auto [earlier, later] = first_same_file(files); later >= 0) {
        const RunFileName& x = files[size_t(later)];
        const RunFileName& y = files[size_t(earlier)];
        std::fprintf(stderr, " *** THE %s '%s' IS THE %s '%s': NO FILE WAS OPENED\n", x.what.c_str(),
                     x.name.c_str(), y.what.c_str(), y.name.c_str());
        return 2;
    }
    std::string text;
    ImportResult r;
    RecordFields fields = RecordFields::CardFormat;
    // The run goes on from the data set as the import's check read it, so
    // that the records are not read twice; but a run that writes the
    // LINEPLOT files, whose geometry is written as the records are read,
    // reads them itself.
    ReadDataSet read;
    if (!import_records(input, a.options, text, r, fields, a.results.empty() ? &read : nullptr)) return 1;
    // Only the records after the data set read are still to be read.
    if (read.model) text = std::string(after_records(text, read.records));
    if (std::string failed; !replace_files({{map, map_file_text(r.map, r.notes)}}, failed)) {
        std::fprintf(stderr, "hydran: cannot write the map file %s\n", failed.c_str());
        return 1;
    }
    // The run reads the records where they stand in memory: what the
    // import built goes before it, the map too once the results' files
    // have the table of its ids they need.
    r.set = CardSet{};
    ElementIdOf ids;
    if (!a.results_folder.empty()) ids = ids_of_map_rows(r.map);
    std::vector<MapRow>().swap(r.map);
    std::vector<const char*> args;
    for (const std::string& s : a.rest) args.push_back(s.c_str());
    const ImportedRecords records{text, fields == RecordFields::Unbounded, read.model ? &read : nullptr};
    return run_program(io, int(args.size()), args.data(), [&ids](const std::string&) { return ids; }, &records);
}

}  // namespace hydran
