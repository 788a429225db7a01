#include "driver/inp_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.h"
#include "inp/file_names.h"
#include "inp/inp_import.h"
#include "inp/map_file.h"

namespace hydran {

using namespace inp;

namespace {

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The command line with the import options taken out; the positions of
// INPUT and REPORT among the rest.
struct InpArguments {
    std::vector<std::string> rest;
    int input = -1, report = -1;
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
        if (option && arg == "--lineplot" && i + 1 < argc) a.rest.push_back(argv[++i]);
        if (option) continue;
        if (a.input < 0) a.input = int(a.rest.size()) - 1;
        else if (a.report < 0) a.report = int(a.rest.size()) - 1;
    }
    if (a.options.eps && a.time_given) a.complaint = "--eps and --time exclude each other";
    if (a.period_given && !a.options.eps && a.complaint.empty()) a.complaint = "--period needs --eps";
    return a;
}

// The records of the INP file for the run, or false with every reason said.
bool import_records(const std::string& path, const ImportOptions& options, std::string& text,
                    ImportResult& r, RecordFields& fields) {
    InpFile inp;
    if (!read_inp_file(path, inp)) {
        std::fprintf(stderr, "hydran: cannot read %s\n", path.c_str());
        return false;
    }
    import_inp(inp, base_name(path), options, r);
    fields = write_imported_records(r, text);
    for (const std::string& n : r.notes) std::fprintf(stderr, "hydran: note: %s\n", n.c_str());
    for (const std::string& why : r.refusals)
        std::fprintf(stderr, "hydran: cannot run %s: %s\n", path.c_str(), why.c_str());
    return r.refusals.empty();
}

// A scratch file for the card images, gone with its owner.
struct CardFile {
    std::string path;
    explicit CardFile(const std::string& text) {
        char name[] = "/tmp/hydran-inp-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return;
        bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (close(fd) == 0 && written) path = name;
        else std::remove(name);
    }
    ~CardFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

}  // namespace

int run_inp_command_line(Units& io, int argc, const char* const* argv) {
    InpArguments a = split_arguments(argc, argv);
    bool inp = a.input >= 0 && extension_of(a.rest[size_t(a.input)]) == "INP";
    if (!inp && !a.import_option) return -1;
    if (!inp || !a.complaint.empty()) {
        std::fprintf(stderr, "hydran: %s\ntry 'hydran --help'\n",
                     !a.complaint.empty() ? a.complaint.c_str()
                                          : "--eps, --period, --time and --approximate need an INP input file");
        return 2;
    }
    const std::string input = a.rest[size_t(a.input)];
    const std::string report = a.report >= 0 ? a.rest[size_t(a.report)] : "";
    const std::string map = without_extension(report.empty() ? input : report) + ".map.csv";
    if ((!report.empty() && same_file(report, input)) || same_file(map, input)) {
        std::fprintf(stderr, "hydran: the report or the map file would replace the INP file %s\n", input.c_str());
        return 2;
    }
    std::string text;
    ImportResult r;
    RecordFields fields = RecordFields::CardFormat;
    if (!import_records(input, a.options, text, r, fields)) return 1;
    CardFile cards(text);
    if (cards.path.empty() || !write_map_file(map, r.map, r.notes)) {
        std::fprintf(stderr, "hydran: cannot write the card images or the map file %s\n", map.c_str());
        return 1;
    }
    a.rest[size_t(a.input)] = cards.path;
    std::vector<const char*> args;
    for (const std::string& s : a.rest) args.push_back(s.c_str());
    return run_program(io, int(args.size()), args.data(), fields == RecordFields::Unbounded);
}

}  // namespace hydran
