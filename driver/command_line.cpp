// The command line: usage, version, and the arguments that answer the
// start-up dialogue.
#include <cstdio>
#include <string>

#include "driver/run.h"

namespace hydran {

// run_program prints this text to standard output and exits with 0. The options --time, --eps,
// --period and --approximate stand here but are unknown to parse_arguments below:
// run_inp_command_line takes them out of the arguments before it passes the rest to run_program.
const char* usage_text() {
    return "usage: hydran [options] [--] INPUT [REPORT]\n"
           "       hydran            (no arguments: the console dialogue)\n"
           "\n"
           "Analyses the pipe network data file INPUT and writes the report to\n"
           "REPORT (LPT1 for the printer; standard output when omitted). Progress\n"
           "and trial lines go to standard error. No output may be INPUT itself,\n"
           "and an existing REPORT is replaced only when INPUT holds a data set.\n"
           "An INPUT named *.inp is an INP network: imported as hydran-convert\n"
           "imports it (notes and refusals on standard error) and run; its map\n"
           "file goes beside REPORT (or INPUT) with the extension .map.csv.\n"
           "\n"
           "options:\n"
           "  --lineplot RESULTS  write the files for LINEPLOT: the results data\n"
           "                      file RESULTS and the geometry beside it, named\n"
           "                      as RESULTS with the extension .geo\n"
           "  --time H            INP input: the steady state at hour H (default 0)\n"
           "  --eps               INP input: an extended period simulation\n"
           "  --period MINUTES    INP input, with --eps: periods of MINUTES (default:\n"
           "                      the INP file's hydraulic time step)\n"
           "  --approximate       INP input: take what HYDRAN can only approximate\n"
           "  --results DIR       the results of every solution as CSV files in the\n"
           "                      folder DIR (junctions.csv, pipes.csv, tanks.csv),\n"
           "                      with the INP ids of a map file INPUT.map.csv\n"
           "  -h, --help          show this text\n"
           "  -V, --version       show the version\n"
           "  --                  end of the options (for a file name with a '-')\n"
           "\n"
           "exit status: 0 completed without data errors; 1 a data error stopped a\n"
           "data set, the run ended on an error, INPUT holds no data set or a file\n"
           "could not be opened or written; 2 wrong arguments, or an output that is\n"
           "the input or another output.\n";
}

// HYDRAN_BUILD_VERSION must be defined as a string literal, since it is joined to its neighbours
// by literal concatenation.
const char* version_text() {
    return "HYDRAN VERSION - 3.20 (build " HYDRAN_BUILD_VERSION ")\n";
}

// The extension is replaced, or added where there is none: out/net.res gives out/net.geo, and net
// gives net.geo. run_inp_command_line calls this too when it compares the names of the run's
// files, so the name it checks is the one parse_arguments sets.
std::string geometry_file_beside(const std::string& results) {
    const std::size_t slash = results.rfind('/');
    const std::size_t dot = results.rfind('.');
    // Only a dot inside the last path component counts: for runs.v2/net the last dot stands before
    // the name, so the result is runs.v2/net.geo and the folder name is left whole.
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot (.res) is a hidden file's name, not an extension.
    if (dot == std::string::npos || dot <= name_start) return results + ".geo";
    return results.substr(0, dot) + ".geo";
}

namespace {

// Help and Version end the reading at once, Run comes only after the last argument, and Wrong goes
// with a filled `complaint`.
enum class ArgsResult { Run, Help, Version, Wrong };

// Reads the arguments into `files`; for wrong arguments `complaint` says
// which one and why.
ArgsResult parse_arguments(int argc, const char* const* argv, RunFiles& files,
                           std::string& complaint) {
    const char* positional[2] = {nullptr, nullptr};
    int positional_count = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is a file name, not an option, hence the size test. After "--" nothing is an
        // option any more, so a second "--" is taken as a file name too.
        bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (option && arg == "--") {
            options_ended = true;
        } else if (option && (arg == "--help" || arg == "-h")) {
            // What follows is not looked at: `--help --bad` shows the help, while `--bad --help`
            // is refused for its first argument.
            return ArgsResult::Help;
        } else if (option && (arg == "--version" || arg == "-V")) {
            return ArgsResult::Version;
        } else if (option && arg == "--lineplot") {
            // The count is tested first, so that argv[i + 1] is a real argument when its first
            // character is read. The value may begin with '-': `--lineplot -x` names the file -x.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                complaint = "option '--lineplot' needs the name of the results data file";
                return ArgsResult::Wrong;
            }
            files.lineplot = true;
            // The increment steps over the value, which would otherwise be read again as a file
            // name. If the option is repeated, the last value holds, and the geometry name is
            // derived again with it.
            files.results = argv[++i];
            files.geometry = geometry_file_beside(files.results);
        } else if (option && arg == "--results") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                complaint = "option '--results' needs the name of a folder";
                return ArgsResult::Wrong;
            }
            files.results_folder = argv[++i];
        } else if (option) {
            complaint = "unknown option '" + arg + "'";
            return ArgsResult::Wrong;
        } else if (arg.empty()) {
            // An empty argument fails the size test for options and comes here, so it cannot take
            // the place of INPUT or REPORT.
            complaint = "an empty file name";
            return ArgsResult::Wrong;
        } else if (positional_count == 2) {
            // This also keeps the store below within the two elements of `positional`.
            complaint = "too many file names: '" + arg + "' after INPUT and REPORT";
            return ArgsResult::Wrong;
        } else {
            positional[positional_count++] = argv[i];
        }
    }
    // Tested only after the loop, because INPUT may stand behind the options.
    if (positional_count == 0) {
        complaint = "no INPUT data file named";
        return ArgsResult::Wrong;
    }
    files.input = positional[0];
    if (positional_count == 2) files.report = positional[1];
    return ArgsResult::Run;
}

}  // namespace

// A trial reading whose `files` are thrown away. The result is empty when the arguments are right,
// and also for help and version. run_inp_command_line asks this before it imports the network and
// writes the map file, so that wrong arguments leave no file behind.
std::string wrong_arguments(int argc, const char* const* argv) {
    RunFiles files;
    std::string complaint;
    parse_arguments(argc, argv, files, complaint);
    return complaint;
}

int run_program(FileUnits& io, int argc, const char* const* argv, const IdsOfInput& ids_of_input,
                const ImportedRecords* imported) {
    // With the program name alone the answers of the dialogue name the files, and `ids_of_input`
    // and `imported` are not used.
    if (argc <= 1) {
        DialogueAnswers answers;
        try {
            if (!run_dialogue(io, answers)) return 1;
        } catch (const RunEnd&) {
            // The console cannot be written: said on standard error.
            return 1;
        }
        return run_analysis(io, files_from_answers(answers));
    }
    RunFiles files;
    files.command_line = true;
    // These fields are not touched by parse_arguments, so they can be set before it runs.
    if (imported) {
        files.unbounded_records = imported->unbounded;
        files.input_text = imported->text;
        files.read = imported->read;
    }
    std::string complaint;
    switch (parse_arguments(argc, argv, files, complaint)) {
        case ArgsResult::Help:
            std::fputs(usage_text(), stdout);
            return 0;
        case ArgsResult::Version:
            std::fputs(version_text(), stdout);
            return 0;
        case ArgsResult::Wrong:
            // Status 2 stands for wrong arguments, apart from the 1 of a run that failed.
            std::fprintf(stderr, "hydran: %s\ntry 'hydran --help'\n", complaint.c_str());
            return 2;
        case ArgsResult::Run:
            break;
    }
    // This has to follow the parsing, which sets both names. The ids are fetched only for
    // --results, so other runs do not look for a map file.
    if (!files.results_folder.empty() && ids_of_input) files.element_id = ids_of_input(files.input);
    // The console lines go to standard error so that the report can be piped.
    io.set_console(stdin, stderr);
    return run_analysis(io, files);
}

}  // namespace hydran
