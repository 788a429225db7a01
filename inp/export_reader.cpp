/*
 * Connects a data file to the program's input units while the report and the console share one
 * stream that drops its bytes. A watcher on the report records keeps the latest line that is not
 * blank, so the reason for a stop outlives the discarded text. The units are attached only when
 * both streams opened, so opened() has to be true before io() is given to read_data_set_records.
 */
#include "inp/export_reader.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "network/input.h"
#include "session/data_set.h"

namespace hydran::inp {
namespace {

// Claims the full size as written, since a smaller count would put the stream in error.
ssize_t write_nowhere(void*, const char*, std::size_t size) { return ssize_t(size); }

// A stream whose bytes go nowhere, for the report and the console.
std::FILE* discarding_stream() {
    cookie_io_functions_t nowhere{};
    nowhere.write = write_nowhere;
    return ::fopencookie(nullptr, "w", nowhere);
}

std::string_view without_blanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

CardReader::CardReader(const std::string& path) {
    // A folder opens as a stream but holds no records to read.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why_not_opened_ = std::strerror(EISDIR);
        return;
    }
    // Cleared so that an earlier call's error is not given as the reason; attach falls back to
    // ENOMEM when it stays 0.
    errno = 0;
    attach(std::fopen(path.c_str(), "rb"), path);
}

void CardReader::attach(std::FILE* input, const std::string& name) {
    discard_ = discarding_stream();
    if (!discard_ || !input) {
        if (input) std::fclose(input);
        why_not_opened_ = std::strerror(errno != 0 ? errno : ENOMEM);
        return;
    }
    io_.set_console(nullptr, discard_);
    io_.attach_input(UNIT_INPUT, input, name);
    io_.attach_output(UNIT_REPORT, discard_, "report");
    io_.watch_report([this](std::string_view record) {
        const std::string_view line = without_blanks(record);
        if (!line.empty()) last_line_.assign(line);
    });
    opened_ = true;
}

CardReader::~CardReader() {
    // The watcher captures this object, so it is taken off before the units close.
    io_.watch_report({});
    io_.close_all();
    if (discard_) std::fclose(discard_);
}

void read_data_set_records(Model& m, FileUnits& io) {
    read_control_record(m, io);
    read_data_set_input(m, io);
}

}  // namespace hydran::inp
