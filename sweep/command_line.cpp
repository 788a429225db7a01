/*
 * Runs a whole sweep from program arguments to exit status. The arguments are parsed into one
 * structure, the network is loaded by the reader its file name calls for, the sweep returns its
 * rows, and these become one CSV text for standard output or a file. The text is complete before
 * any output is opened, so a sweep that throws leaves an existing file untouched. Messages and
 * progress go to the error stream, which keeps the CSV stream free of them.
 */
#include "sweep/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sweep/csv_rows.h"
#include "sweep/sweep.h"

#ifndef HYDRAN_BUILD_VERSION
#define HYDRAN_BUILD_VERSION "unknown"
#endif

namespace hydran::sweep {

const char* sweep_usage_text() {
    return "usage: hydran-sweep fire-flow NET --flow FLOW [options]\n"
           "       hydran-sweep criticality NET [options]\n"
           "Solves NET (an INP file, or a card-image data file) once per scenario at\n"
           "time 0 (or over a window of its EPS) and writes one CSV row per scenario,\n"
           "on every core:\n"
           "  fire-flow    each junction in turn draws FLOW more (the network's flow unit)\n"
           "  criticality  each pipe in turn closed\n"
           "options:\n"
           "  --out FILE          the CSV file (default: standard output)\n"
           "  --junctions A,B,..  fire flow at these junctions only (ids)\n"
           "  --window T0,T1      fire flow from hour T0 to hour T1 of the network's EPS\n"
           "                      (an INP file's own); each row over the solutions in\n"
           "                      that window, with the column lowest_time (hours)\n"
           "  --pipes A,B,..      close these pipes only (ids)\n"
           "  --pressure P        count the junctions below P (psi or kg/cm2;\n"
           "                      default 20 psi, 1.4 kg/cm2)\n"
           "  --workers N         threads (default: every core)\n"
           "  --quiet             no progress line\n"
           "  -h, --help          this text;  --version  the version\n"
           "exit status: 0 every scenario solved, 1 a file could not be read or\n"
           "written or some scenario did not solve (its row says why), 2 wrong arguments\n";
}

namespace {

struct Arguments {
    SweepKind kind = SweepKind::FireFlow;
    std::string network, out;
    // Optional, so that a flow of 0 can be told from no --flow.
    std::optional<double> flow;
    std::optional<Window> window;  // hours, as given
    std::vector<std::string> ids;
    double pressure = Row::none;
    // 0 means that no count was given; the worker count then follows the hardware.
    int workers = 0;
    bool quiet = false;
};

// Empty parts are dropped: "A,,B" gives A and B, and an empty list gives no ids.
std::vector<std::string> split_ids(const std::string& list) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        // Without a further comma the length is npos minus start, which substr cuts down to the
        // rest of the text.
        std::string id = list.substr(start, comma - start);
        if (!id.empty()) ids.push_back(id);
        if (comma == std::string::npos) return ids;
        start = comma + 1;
    }
}

// Accepts a text only if strtod uses all of it: "12x" stops at the x and is refused. An empty text
// needs its own test, since there end already points at the terminator. The errno test refuses
// values out of range, and isfinite refuses "inf" and "nan", which strtod reads. On failure value
// may still have been overwritten.
bool parse_number(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Empty when the arguments are good, else what is wrong with them.
std::string parse(int argc, const char* const* argv, Arguments& a) {
    // Arguments that are not options gather here, so the sweep and the network may stand before,
    // between or after the options.
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option. A value may therefore begin with a dash, as a negative
        // number does.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--out" || arg == "-o") {
            if (!value(a.out)) return arg + " needs a file name";
        } else if (arg == "--flow") {
            double f;
            if (!value(v) || !parse_number(v, f)) return "--flow needs a number";
            a.flow = f;
        } else if (arg == "--junctions" || arg == "--pipes") {
            if (!value(v)) return arg + " needs a list of ids";
            a.ids = split_ids(v);
        } else if (arg == "--window") {
            if (!value(v)) return "--window needs two hours, T0,T1";
            const std::vector<std::string> times = split_ids(v);
            Window w;
            if (times.size() != 2 || !parse_number(times[0], w.from) || !parse_number(times[1], w.to))
                return "--window needs two hours, T0,T1";
            // Hours 2,6 pass; 6,2 and 3,3 are refused, since the window must have a length.
            if (!(w.from >= 0) || !(w.to > w.from)) return "--window needs 0 <= T0 < T1";
            a.window = w;
        } else if (arg == "--pressure") {
            if (!value(v) || !parse_number(v, a.pressure)) return "--pressure needs a number";
        } else if (arg == "--workers") {
            double n;
            // The range is checked on the double before the cast, so the cast to int is exact.
            // Refusing 0 keeps that value free to mean no count given.
            if (!value(v) || !parse_number(v, n) || n < 1 || n != std::floor(n) || n > 4096)
                return "--workers needs a whole number from 1";
            a.workers = static_cast<int>(n);
        } else if (arg == "--quiet") {
            a.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here, because of the size test; it counts as a plain
            // argument.
            return "unknown option " + arg;
        } else {
            plain.push_back(arg);
        }
    }
    if (plain.size() != 2) return "name the sweep and the network";
    if (plain[0] == "fire-flow") a.kind = SweepKind::FireFlow;
    else if (plain[0] == "criticality") a.kind = SweepKind::Criticality;
    else return "unknown sweep " + plain[0] + " (fire-flow or criticality)";
    a.network = plain[1];
    // These checks wait until the loop is over, because the sweep's name may come after its
    // options.
    if (a.kind == SweepKind::FireFlow && !a.flow) return "fire-flow needs --flow";
    if (a.kind == SweepKind::Criticality && a.flow) return "--flow is for fire-flow";
    if (a.kind == SweepKind::Criticality && a.window) return "--window is for fire-flow";
    return {};
}

// The case of the letters does not matter: "NET.INP" matches. The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
bool ends_with_inp(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".inp";
}

// Compares device and inode rather than names, so another spelling of the path or a link to the
// file is recognised too. If either stat fails, as for an output that does not exist yet, the
// answer is false.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Written beside the file and renamed over it, so that a failed write
// leaves the old file as it was.
std::string write_file(const std::string& path, const std::string& text) {
    // The same directory keeps both names on one file system in the ordinary case, which rename
    // needs.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return std::strerror(errno);
        out << text;
        // Pushes the buffered text out now, so that an error such as a full disk shows in the test
        // below.
        out.flush();
        if (!out) {
            // Taken before the remove, which may itself change errno.
            const std::string reason = std::strerror(errno);
            std::remove(temporary.c_str());
            return reason;
        }
    }
    // The stream was closed at the end of the block above, so the complete file is what gets the
    // final name.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return reason;
    }
    return {};
}

// The progress line: on a terminal rewritten in place about once a second.
class Progress {
public:
    // When the stream is not a terminal nothing is shown, so a log file does not fill with
    // rewritten lines.
    Progress(std::FILE* err, bool show) : err_(err), show_(show && isatty(fileno(err))) {}
    void operator()(std::size_t done, std::size_t total) {
        if (!show_) return;
        auto now = std::chrono::steady_clock::now();
        // The last call, with done equal to total, passes whatever the time, so the final count is
        // shown and its line ended.
        if (done < total && now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        std::fprintf(err_, "\rhydran-sweep: %zu of %zu scenarios", done, total);
        if (done == total) std::fputc('\n', err_);
        std::fflush(err_);
    }

private:
    std::FILE* err_;
    bool show_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int run_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    // Looked for ahead of the parsing, so help and version answer even when the other arguments
    // are wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(sweep_usage_text(), out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "hydran-sweep %s\n", HYDRAN_BUILD_VERSION);
            return 0;
        }
    }
    Arguments a;
    if (std::string wrong = parse(argc, argv, a); !wrong.empty()) {
        std::fprintf(err, "hydran-sweep: %s\n(hydran-sweep --help lists the arguments)\n", wrong.c_str());
        return 2;
    }
    // Checked before anything is loaded: the rename in write_file would otherwise put the CSV in
    // the network's place.
    if (!a.out.empty() && same_file(a.out, a.network)) {
        std::fprintf(err, "hydran-sweep: the output %s is the network file itself; name another file\n",
                     a.out.c_str());
        return 2;
    }
    try {
        // A window is a time of the INP file's EPS, which the network is then.
        InpOptions inp;
        inp.eps = a.window.has_value();
        // The name's ending alone picks the reader; the content is not looked at.
        const Network net = ends_with_inp(a.network) ? Network::from_inp_file(a.network, inp)
                                                     : Network::from_card_file(a.network);
        for (const std::string& note : net.load_notes())
            std::fprintf(err, "hydran-sweep: %s: %s\n", a.network.c_str(), note.c_str());
        Options options;
        options.pressure_limit = a.pressure;
        options.workers = a.workers;
        Progress progress(err, !a.quiet);
        // Captured by reference, so that all calls share the one last_ time.
        options.progress = [&progress](std::size_t done, std::size_t total) { progress(done, total); };
        std::vector<Row> rows;
        // The window was given in hours and the sweep takes seconds: 2,6 becomes 7200 to 21600.
        if (a.kind == SweepKind::Criticality) rows = criticality(net, a.ids, options);
        else if (!a.window) rows = fire_flow(net, *a.flow, a.ids, options);
        else rows = fire_flow(net, *a.flow, a.ids, Window{a.window->from * 3600.0, a.window->to * 3600.0}, options);
        const std::string text = csv_text(rows, a.kind, a.window.has_value());
        if (a.out.empty()) {
            // fwrite may only fill the stream's buffer, so the flush is part of the test; without
            // it a late write error would still end in status 0.
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
                std::fprintf(err, "hydran-sweep: cannot write standard output: %s\n", std::strerror(errno));
                return 1;
            }
        } else if (std::string reason = write_file(a.out, text); !reason.empty()) {
            std::fprintf(err, "hydran-sweep: cannot write %s: %s\n", a.out.c_str(), reason.c_str());
            return 1;
        }
        // Counted after the output is written: failed scenarios change the exit status but do not
        // hold back the rows of the others.
        std::size_t failed = 0;
        for (const Row& row : rows)
            if (!row.error.empty()) ++failed;
        if (failed == 0) return 0;
        std::fprintf(err, "hydran-sweep: %zu of %zu scenarios did not solve (their rows say why)\n", failed,
                     rows.size());
        return 1;
    } catch (const Error& e) {
        std::fprintf(err, "hydran-sweep: %s: %s\n", a.network.c_str(), e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "hydran-sweep: out of memory\n");
        return 1;
    }
}

}  // namespace hydran::sweep
