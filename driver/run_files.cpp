// The files of a run: no output may be the input or another output, and a
// run that cannot open all of its files leaves every file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "driver/input_kind.h"
#include "driver/run.h"
#include "network/input.h"
#include "records/file_identity.h"

namespace hydran {

namespace {

struct NamedFile {
    const char* what;  // as the messages name it
    std::string name;
    FileIdentity id;
};

// The standard output as an output of the run: a file it was sent to
// (with > or >>) must not be the input either. A terminal or a pipe is no
// file of the run.
bool standard_output_identity(FileIdentity& id) {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return true;
}

// A stream over text in memory, read where it stands (fmemopen reads it
// without copying, and writes nothing for the mode "r"); no text at all
// is a stream at its end, which fmemopen cannot make.
std::FILE* stream_over(std::string_view text) {
    if (!text.empty()) return ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    cookie_io_functions_t at_end{};
    at_end.read = [](void*, char*, std::size_t) { return ssize_t(0); };
    return ::fopencookie(nullptr, "r", at_end);
}

// Records held in memory; past a data set already read, numbered on from
// its records.
bool attach_input_text(FileUnits& io, const RunFiles& f) {
    const long before = f.read ? f.read->records : 0;
    std::FILE* stream = stream_over(f.input_text);
    if (!stream) {
        io.console_message(" *** HYDRAN CANNOT READ THE RECORDS OF '" + f.input + "' IN MEMORY");
        return false;
    }
    io.attach_input(UNIT_INPUT, stream, f.input, before);
    return true;
}

bool open_input_or_say(FileUnits& io, const RunFiles& f) {
    if (!f.input_text.empty() || f.read) return attach_input_text(io, f);
    if (io.open_input(UNIT_INPUT, f.input)) {
        if (!begins_as_inp_network(f.input)) return true;
        io.console_message(" *** HYDRAN CANNOT READ THE INPUT DATA FILE '" + f.input +
                           "': IT IS AN INP NETWORK, NOT CARD IMAGES");
        io.console_message(" *** RUN IT AS  hydran NAME.inp REPORT  (THE NAME ENDING IN .inp),"
                           " OR CONVERT IT WITH  hydran-convert NAME.inp NAME.dat");
        io.close_all();
        return false;
    }
    io.console_message(" *** HYDRAN CANNOT OPEN THE INPUT DATA FILE '" + f.input +
                       "': " + io.open_failure());
    io.close_all();
    return false;
}

// What to do about a file that cannot be made: the folder it names that
// is not there (made by the user, never by the run).
std::string missing_folder_hint(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string folder = name.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return {};
    return " (THERE IS NO FOLDER '" + folder + "')";
}

bool prepare_or_say(FileUnits& io, int unit, const char* what, const std::string& name) {
    if (io.prepare_output(unit, name)) return true;
    io.console_message(std::string(" *** HYDRAN CANNOT OPEN THE ") + what + " '" + name +
                       "': " + io.open_failure() + missing_folder_hint(name));
    io.abandon_outputs();
    io.close_all();
    return false;
}

}  // namespace

std::string clashing_run_files(const FileUnits& io, const RunFiles& f) {
    std::vector<NamedFile> files;
    files.push_back({"INPUT DATA FILE", f.input, identity_of_name(f.input)});
    auto add_output = [&](const char* what, const std::string& name) {
        std::string file = io.output_file_of(name);
        if (!file.empty()) files.push_back({what, name, identity_of_name(file)});
    };
    if (f.lineplot && !f.results.empty()) add_output("RESULTS DATA FILE", f.results);
    if (!f.report.empty()) {
        add_output("REPORT FILE", f.report);
    } else if (FileIdentity out; standard_output_identity(out)) {
        files.push_back({"REPORT FILE", "standard output", out});
    }
    if (f.lineplot) add_output("GEOMETRY FILE", f.geometry);
    for (const char* csv : RESULTS_CSV_FILES)
        if (!f.results_folder.empty())
            files.push_back({"RESULTS CSV FILE", f.results_folder + "/" + csv,
                             identity_of_name(f.results_folder + "/" + csv)});
    for (std::size_t later = 1; later < files.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            const NamedFile& a = files[earlier];
            const NamedFile& b = files[later];
            if (!(a.id == b.id)) continue;
            return std::string(" *** THE ") + b.what + " '" + b.name + "' IS THE " + a.what +
                   " '" + a.name + "': NO FILE WAS OPENED";
        }
    }
    return {};
}

bool open_run_files(FileUnits& io, const RunFiles& f) {
    return open_input_or_say(io, f) && open_output_files(io, f);
}

bool open_input_file(FileUnits& io, const RunFiles& f) { return open_input_or_say(io, f); }

bool open_output_files(FileUnits& io, const RunFiles& f) {
    // Units 8, 6 and 9 in this order; none is replaced until all are open.
    if (f.lineplot) {
        if (f.results.empty()) {
            io.console_message(" *** HYDRAN CANNOT OPEN THE RESULTS DATA FILE: NO NAME WAS GIVEN");
            io.close_all();
            return false;
        }
        if (!prepare_or_say(io, UNIT_RESULTS, "RESULTS DATA FILE", f.results)) return false;
    }
    if (!f.report.empty() && !prepare_or_say(io, UNIT_REPORT, "REPORT FILE", f.report))
        return false;
    if (f.lineplot && !prepare_or_say(io, UNIT_GEOMETRY, "GEOMETRY FILE", f.geometry))
        return false;
    io.commit_outputs();
    // Without a report name (command line only) the report goes to the
    // standard output the program was given, so that it can be piped or
    // appended to a log.
    if (f.report.empty()) io.attach_output(UNIT_REPORT, stdout, "standard output");
    for (int unit : {UNIT_RESULTS, UNIT_REPORT, UNIT_GEOMETRY}) {
        if (unit != UNIT_REPORT && !f.lineplot) continue;
        if (io.is_open(unit)) continue;
        // Only a print spooler that could not be started gets here.
        io.console_message(" *** HYDRAN CANNOT OPEN UNIT " + std::to_string(unit) + " (" +
                           io.name(unit) + "): " + io.open_failure());
        io.close_all();
        return false;
    }
    return true;
}

bool input_holds_data_set(FileUnits& io, bool unbounded_records) {
    return control_record_follows(io, unbounded_records);
}

}  // namespace hydran
