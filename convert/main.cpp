// hydran-convert IN OUT: INP -> card images or card images -> INP, chosen
// by the extensions. Exit status 0 converted, 1 refused (every reason on
// standard error), 2 wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "inp/card_set.h"
#include "inp/file_names.h"
#include "inp/inp_export.h"
#include "inp/inp_file.h"
#include "inp/inp_import.h"
#include "inp/map_file.h"

namespace {

using namespace hydran::inp;

const char* usage =
    "usage: hydran-convert [options] IN OUT\n"
    "  IN.inp -> OUT.dat   an INP network as HYDRAN card images\n"
    "  IN.dat -> OUT.inp   every data set of a HYDRAN file as an INP network\n"
    "                      (further data sets as OUT-2.inp, OUT-3.inp ...)\n"
    "options:\n"
    "  --time H       the steady state at hour H (default 0)\n"
    "  --eps          an extended period simulation over the INP duration\n"
    "  --period MIN   with --eps: periods of MIN minutes (default: the INP's\n"
    "                 hydraulic time step)\n"
    "  --approximate  convert what HYDRAN can only approximate (listed)\n"
    "  --map FILE     the map file (default: OUT with the extension .map.csv)\n"
    "exit status: 0 converted, 1 the network cannot be represented, 2 usage.\n";

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.flush();
    return bool(out);
}

void summary(const char* what, int pipes, int junctions, int fgn, int pumps, int valves, int tanks) {
    std::fprintf(stderr,
                 "hydran-convert: %s: %d pipes, %d junctions, %d fixed grade nodes, %d pumps, "
                 "%d valves, %d tanks\n",
                 what, pipes, junctions, fgn, pumps, valves, tanks);
}

int inp_to_card(const std::string& in, const std::string& out, const std::string& map,
                const ImportOptions& options) {
    InpFile inp;
    if (!read_inp_file(in, inp)) {
        std::fprintf(stderr, "hydran-convert: cannot read %s\n", in.c_str());
        return 1;
    }
    ImportResult r;
    import_inp(inp, base_name(in), options, r);
    std::string text;
    write_imported_card_images(r, text);
    for (const std::string& n : r.notes) std::fprintf(stderr, "hydran-convert: note: %s\n", n.c_str());
    if (!r.refusals.empty()) {
        for (const std::string& why : r.refusals)
            std::fprintf(stderr, "hydran-convert: cannot convert: %s\n", why.c_str());
        return 1;
    }
    if (!write_text(out, text) || !write_map_file(map, r.map, r.notes)) {
        std::fprintf(stderr, "hydran-convert: cannot write %s or %s\n", out.c_str(), map.c_str());
        return 1;
    }
    const ImportCounts& c = r.counts;
    summary(out.c_str(), c.pipes, c.junctions, c.fixed_grade_nodes, c.pumps, c.valves, c.tanks);
    return 0;
}

int card_to_inp(const std::string& in, const std::string& out, const std::string& map) {
    std::vector<ExportedSet> sets;
    std::string error;
    if (!export_card_images(in, sets, error)) {
        std::fprintf(stderr, "hydran-convert: cannot convert: %s\n", error.c_str());
        return 1;
    }
    if (sets.empty()) {
        std::fprintf(stderr, "hydran-convert: cannot convert: %s holds no data set\n", in.c_str());
        return 1;
    }
    for (size_t k = 0; k < sets.size(); ++k) {
        // Appended, not put in front: GCC 12 Release warns falsely on "-" + text.
        std::string suffix = k == 0 ? "" : std::string("-").append(std::to_string(k + 1));
        std::string path = k == 0 ? out : without_extension(out) + suffix + ".inp";
        std::string map_path = k == 0 ? map : without_extension(without_extension(map)) + suffix + ".map.csv";
        const ExportedSet& s = sets[k];
        for (const std::string& n : s.notes) std::fprintf(stderr, "hydran-convert: note: %s\n", n.c_str());
        if (!write_text(path, s.inp) || !write_map_file(map_path, s.map, s.notes)) {
            std::fprintf(stderr, "hydran-convert: cannot write %s or %s\n", path.c_str(), map_path.c_str());
            return 1;
        }
        summary(path.c_str(), s.pipes, s.junctions, s.fixed_grade_nodes, s.pumps, s.valves, s.tanks);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    std::string map;
    std::vector<std::string> files;
    bool time_given = false;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--eps") {
            options.eps = true;
        } else if (a == "--approximate") {
            options.approximate = true;
        } else if ((a == "--time" || a == "--map" || a == "--period") && k + 1 < argc) {
            std::string v = argv[++k];
            double minutes = 0;
            if (a == "--map") {
                map = v;
            } else if (a == "--period") {
                if (!parse_number(v, minutes) || !(minutes > 0)) {
                    std::fprintf(stderr, "hydran-convert: --period needs minutes > 0\n%s", usage);
                    return 2;
                }
                options.period = minutes / 60.0;
            } else if (!parse_number(v, options.time) || options.time < 0) {
                std::fprintf(stderr, "hydran-convert: --time needs hours >= 0\n%s", usage);
                return 2;
            } else {
                time_given = true;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "hydran-convert: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || (options.eps && time_given) || (options.period > 0 && !options.eps)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    if (map.empty()) map = without_extension(out) + ".map.csv";
    if (extension_of(in) == "INP" && extension_of(out) != "INP") return inp_to_card(in, out, map, options);
    if (extension_of(in) != "INP" && extension_of(out) == "INP") {
        if (options.eps || time_given || options.approximate) {
            std::fprintf(stderr, "hydran-convert: --time, --eps, --period and --approximate apply to INP input only\n");
            return 2;
        }
        return card_to_inp(in, out, map);
    }
    std::fprintf(stderr, "hydran-convert: one of IN and OUT must be an .inp file\n%s", usage);
    return 2;
}
