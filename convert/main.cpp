// hydran-convert IN OUT: INP -> card images or card images -> INP, chosen
// by the extensions. Exit status 0 converted, 1 refused or a file that
// cannot be read or written (every reason on standard error, nothing
// written), 2 wrong arguments or an output that is the input or another
// output.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "inp/card_set.h"
#include "inp/export.h"
#include "inp/file_names.h"
#include "inp/import.h"
#include "inp/inp_file.h"
#include "inp/map_file.h"
#include "records/file_identity.h"
#include "records/replaced_file.h"

namespace {

using namespace hydran::inp;
using hydran::FileText;
using hydran::RunFileName;

// Printed on standard output by --help only; a wrong command line gets a short complaint on
// standard error that points here. The defaults, units and exit statuses it promises are set in
// the code below, so both change together.
const char* usage =
    "usage: hydran-convert [options] [--] IN OUT\n"
    "  IN.inp -> OUT.dat   an INP network as HYDRAN card images\n"
    "  IN.dat -> OUT.inp   every data set of a HYDRAN file as an INP network\n"
    "                      (further data sets as OUT-2.inp, OUT-3.inp ...)\n"
    "The map file of the ids and places goes beside OUT with the extension\n"
    ".map.csv. No output may be IN or another output; every output is written\n"
    "whole or not at all, so a failed run leaves the old files as they were.\n"
    "options:\n"
    "  --time H       the steady state at hour H (default 0)\n"
    "  --eps          an extended period simulation over the INP duration\n"
    "  --period MIN   with --eps: periods of MIN minutes (default: the INP's\n"
    "                 hydraulic time step)\n"
    "  --approximate  convert what HYDRAN can only approximate (listed)\n"
    "  --map FILE     IN.inp -> OUT.dat: the map file to write (default: OUT\n"
    "                 with the extension .map.csv); IN.dat -> OUT.inp: the map\n"
    "                 file of IN's import, read to give the INP its ids and\n"
    "                 coordinates back\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "  --             end of the options (for a file name with a '-')\n"
    "exit status: 0 converted; 1 the network cannot be represented, or a file\n"
    "cannot be read or written (nothing written); 2 wrong arguments, or an\n"
    "output that is IN or another output (nothing written).\n";

// Returns the status itself, so that main can report and leave in one statement. main calls it
// only before a converter starts, so status 2 from here means no conversion was tried.
int wrong_arguments(const std::string& complaint) {
    std::fprintf(stderr, "hydran-convert: %s\ntry 'hydran-convert --help'\n", complaint.c_str());
    return 2;
}

// Goes to standard error like the notes. The six counts are all plain ints taken from two
// different structs, so the compiler cannot catch a swapped pair: callers must keep this order.
void summary(const std::string& what, int pipes, int junctions, int fgn, int pumps, int valves,
             int tanks) {
    std::fprintf(stderr,
                 "hydran-convert: %s: %d pipes, %d junctions, %d fixed grade nodes, %d pumps, "
                 "%d valves, %d tanks\n",
                 what.c_str(), pipes, junctions, fgn, pumps, valves, tanks);
}

// Status 2 with a message when an output is IN or another output; else 0.
int refuse_same_files(const std::vector<RunFileName>& files) {
    // A negative `later` means that no two names clash. Otherwise both are indices into `files`,
    // and the order of the list shapes the message: with IN and OUT the same it reads "OUT ... is
    // IN ...". Inputs therefore stand first in every list.
    auto [earlier, later] = hydran::first_same_file(files);
    if (later < 0) return 0;
    const RunFileName& a = files[size_t(earlier)];
    const RunFileName& b = files[size_t(later)];
    std::fprintf(stderr, "hydran-convert: %s '%s' is %s '%s': nothing was written\n", b.what.c_str(),
                 b.name.c_str(), a.what.c_str(), a.name.c_str());
    return 2;
}

// Status 1 with a message when the files cannot all be written; else 0.
int write_outputs(const std::vector<FileText>& outputs) {
    // All outputs of a run must come in one call: after a first call had succeeded, a failure in a
    // second could no longer claim that nothing was written.
    std::string failed;
    if (hydran::replace_files(outputs, failed)) return 0;
    std::fprintf(stderr, "hydran-convert: cannot write %s; nothing was written\n", failed.c_str());
    return 1;
}

int inp_to_card(const std::string& in, const std::string& out, const std::string& map,
                const ImportOptions& options) {
    // A nonzero status leaves at once, before IN is read.
    if (int s = refuse_same_files({{"IN", in}, {"OUT", out}, {"the map file", map}})) return s;
    InpFile inp;
    std::string why;
    if (!read_inp_file(in, inp, &why)) {
        std::fprintf(stderr, "hydran-convert: cannot read %s: %s\n", in.c_str(), why.c_str());
        return 1;
    }
    ImportResult r;
    import_inp(std::move(inp), base_name(in), options, r);
    std::string text;
    // Writing the card images can add refusals and notes of its own, so it has to run before
    // either list is looked at. The notes are printed even when the network is then refused.
    write_imported_card_images(r, text);
    for (const std::string& n : r.notes) std::fprintf(stderr, "hydran-convert: note: %s\n", n.c_str());
    if (!r.refusals.empty()) {
        for (const std::string& reason : r.refusals)
            std::fprintf(stderr, "hydran-convert: cannot convert: %s\n", reason.c_str());
        return 1;
    }
    // Built in memory first, so that the card images and the map are replaced together.
    const std::string map_text = map_file_text(r.map, r.notes);
    if (int s = write_outputs({{out, text}, {map, map_text}})) return s;
    const ImportCounts& c = r.counts;
    summary(out, c.pipes, c.junctions, c.fixed_grade_nodes, c.pumps, c.valves, c.tanks);
    return 0;
}

// The INP file and the map file of data set k (from 0) of the export.
std::string exported_inp_name(const std::string& out, size_t k) {
    // Appended, not put in front: GCC 12 Release warns falsely on "-" + text.
    return k == 0 ? out : without_extension(out) + std::string("-").append(std::to_string(k + 1)) + ".inp";
}
// The extension is double, so it is stripped twice before the number goes in: net.map.csv for k =
// 1 gives net-2.map.csv. The first set keeps the plain name, which is why numbering starts at 2.
std::string exported_map_name(const std::string& map, size_t k) {
    return k == 0 ? map
                  : without_extension(without_extension(map)) + std::string("-").append(std::to_string(k + 1)) +
                        ".map.csv";
}

// The rows of the map file `names` (empty: none), or false with a message.
bool read_names(const std::string& names, std::vector<MapRow>& rows) {
    // No map file is not an error: the rows stay empty and the export goes on without them.
    if (names.empty()) return true;
    std::string why;
    // Asked first because it supplies a reason for the message, which a stream that fails to open
    // does not.
    if (!hydran::readable_file(names, why)) {
        std::fprintf(stderr, "hydran-convert: cannot read the map file %s: %s\n", names.c_str(), why.c_str());
        return false;
    }
    // Binary mode hands the parser the bytes as they are, without line end translation.
    std::ifstream file(names, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!parse_map_file(text.str(), names, [&](MapRow&& r) { rows.push_back(std::move(r)); return std::string(); },
                        &error)) {
        std::fprintf(stderr, "hydran-convert: %s\n", error.c_str());
        return false;
    }
    return true;
}

int card_to_inp(const std::string& in, const std::string& out, const std::string& map, const std::string& names) {
    std::vector<RunFileName> given = {{"IN", in}, {"OUT", out}, {"the map file", map}};
    // Placed right after IN, among the inputs, so that a clash is worded as an output being the
    // map file of IN and not the reverse.
    if (!names.empty()) given.insert(given.begin() + 1, {"the map file of IN", names});
    if (int s = refuse_same_files(given)) return s;
    std::vector<MapRow> rows;
    if (!read_names(names, rows)) return 1;
    std::vector<ExportedSet> sets;
    std::string error;
    // A null pointer says that no map file was named, which differs from a map file that held no
    // rows.
    if (!export_card_images(in, sets, error, names.empty() ? nullptr : &rows)) {
        std::fprintf(stderr, "hydran-convert: cannot convert: %s\n", error.c_str());
        return 1;
    }
    // Without this test the loops below would do nothing and no OUT would appear.
    if (sets.empty()) {
        std::fprintf(stderr, "hydran-convert: cannot convert: %s holds no data set\n", in.c_str());
        return 1;
    }
    // The inputs come first, then two entries for each data set, INP file before map file. The
    // indexing below relies on this layout.
    std::vector<RunFileName> outputs = {{"IN", in}};
    if (!names.empty()) outputs.push_back({"the map file of IN", names});
    std::vector<std::string> map_texts;
    for (size_t k = 0; k < sets.size(); ++k) {
        const std::string n = k == 0 ? std::string("OUT") : "the INP file of data set " + std::to_string(k + 1);
        outputs.push_back({n, exported_inp_name(out, k)});
        outputs.push_back({k == 0 ? std::string("the map file") : "its map file", exported_map_name(map, k)});
        map_texts.push_back(map_file_text(sets[k].map, sets[k].notes));
    }
    // A second check, because the numbered names are known only once the sets are counted. With
    // OUT net.inp and --map net-2.map.csv, the first check passes, but a second data set would
    // overwrite the map file just read.
    if (int s = refuse_same_files(outputs)) return s;
    // The number of input entries in `outputs`. Set k has its INP name at first + 2k and its map
    // name one further: with a map file of IN, set 1 is at 4 and 5.
    const size_t first = names.empty() ? 1 : 2;
    std::vector<FileText> texts;
    for (size_t k = 0; k < sets.size(); ++k) {
        for (const std::string& n : sets[k].notes)
            std::fprintf(stderr, "hydran-convert: note: %s\n", n.c_str());
        texts.push_back({outputs[first + 2 * k].name, sets[k].inp});
        texts.push_back({outputs[first + 1 + 2 * k].name, map_texts[k]});
    }
    // One call for all sets, so a failure on the last one does not leave the earlier ones written.
    if (int s = write_outputs(texts)) return s;
    for (size_t k = 0; k < sets.size(); ++k) {
        const ExportedSet& s = sets[k];
        summary(outputs[first + 2 * k].name, s.pipes, s.junctions, s.fixed_grade_nodes, s.pumps, s.valves, s.tanks);
    }
    return 0;
}

}  // namespace

// Reads the arguments in order, then checks how they combine, and lets the extensions pick
// inp_to_card or card_to_inp, whose status becomes the exit status. --help and --version act as
// soon as they are met, so only a mistake standing before them is reported.
int main(int argc, char** argv) {
    ImportOptions options;
    std::string map;
    std::vector<std::string> files;
    bool time_given = false, options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        // A lone "-" counts as a file name, and so does everything after "--".
        const bool option = !options_ended && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (a.empty()) return wrong_arguments("an empty file name");
            files.push_back(a);
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version" || a == "-V") {
            std::fputs("hydran-convert (HYDRAN VERSION - 3.20, build " HYDRAN_BUILD_VERSION ")\n", stdout);
            return 0;
        } else if (a == "--eps") {
            options.eps = true;
        } else if (a == "--approximate") {
            options.approximate = true;
        } else if (a == "--time" || a == "--map" || a == "--period") {
            // The argc test must come first, since argv[argc] is null. The next argument is taken
            // as the value even when it starts with '-'.
            if (k + 1 >= argc || argv[k + 1][0] == '\0')
                return wrong_arguments("option '" + a + "' needs " +
                                       (a == "--map" ? "a file name" : a == "--time" ? "hours" : "minutes"));
            const std::string v = argv[++k];
            double minutes = 0;
            if (a == "--map") {
                map = v;
            } else if (a == "--period") {
                // Written as a negation so that a NaN would be refused too. Zero is refused
                // because a period of 0 stands for the INP's own hydraulic step.
                if (!parse_number(v, minutes) || !(minutes > 0))
                    return wrong_arguments("option '--period' needs minutes > 0, not '" + v + "'");
                // Minutes on the command line, hours in the options: 90 becomes 1.5.
                options.period = minutes / 60.0;
            } else if (!parse_number(v, options.time) || options.time < 0) {
                return wrong_arguments("option '--time' needs hours >= 0, not '" + v + "'");
            } else {
                // Needs its own flag, because --time 0 equals the default and could not be told
                // from no option at all.
                time_given = true;
            }
        } else {
            return wrong_arguments("unknown option '" + a + "'");
        }
    }
    if (files.size() != 2)
        return wrong_arguments(files.size() < 2 ? "IN and OUT are both needed"
                                                : "too many file names: '" + files[2] + "' after IN and OUT");
    if (options.eps && time_given) return wrong_arguments("--eps and --time exclude each other");
    // A period above 0 can only have come from the option, so it serves as its own flag.
    if (options.period > 0 && !options.eps) return wrong_arguments("--period needs --eps");
    const std::string& in = files[0];
    const std::string& out = files[1];
    // Done before the direction is chosen, so that one file given twice is reported as such and
    // not as two files of the same kind.
    if (int s = refuse_same_files({{"IN", in}, {"OUT", out}})) return s;
    // Into INP, --map names the map file of IN; the export's own goes
    // beside OUT.
    const bool inp_out_only = extension_of(in) != "INP" && extension_of(out) == "INP";
    // Must be taken before `map` is overwritten below. For net.dat to net.inp with --map old.csv,
    // `names` becomes old.csv and `map` net.map.csv; for an import, `names` stays empty and `map`
    // keeps the given name.
    const std::string names = inp_out_only ? map : "";
    if (map.empty() || inp_out_only) map = without_extension(out) + ".map.csv";
    const bool inp_in = extension_of(in) == "INP", inp_out = extension_of(out) == "INP";
    if (inp_in && !inp_out) return inp_to_card(in, out, map, options);
    if (!inp_in && inp_out) {
        // --period needs no test here: without --eps it was refused above.
        if (options.eps || time_given || options.approximate)
            return wrong_arguments("--time, --eps, --period and --approximate apply to INP input only");
        return card_to_inp(in, out, map, names);
    }
    return wrong_arguments(inp_in ? "IN and OUT are both .inp files: one of them must be a HYDRAN data file"
                                  : "neither IN nor OUT is an .inp file: the direction follows the .inp one");
}
