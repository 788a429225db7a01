// A file unit's lifecycle: opening an input, preparing an output and then
// committing or abandoning it, the printer's spooler, and the close.
#include "records/file_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "records/printer.h"

namespace hydran {

namespace {

// Opens `path` for writing without truncating it. `created` tells whether
// the file was made here (and is removed again if the run cannot start).
int open_without_truncating(const std::string& path, bool& created) {
    created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // A link to a file that does not exist yet: the file is made through it.
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

int error_or_eio() { return errno ? errno : EIO; }

}  // namespace

InputLines::~InputLines() { std::free(buffer_); }

bool InputLines::read(std::FILE* stream, std::string_view& line) {
    ssize_t n = ::getline(&buffer_, &capacity_, stream);
    if (n < 0) return false;
    std::size_t length = std::size_t(n);
    if (length > 0 && buffer_[length - 1] == '\n') --length;
    if (length > 0 && buffer_[length - 1] == '\r') --length;
    line = std::string_view(buffer_, length);
    return true;
}

int FileUnit::open_input(const std::string& file_name) {
    std::FILE* f = std::fopen(file_name.c_str(), "re");
    if (!f) return errno;
    // A folder opens for reading here but fails at its first record, which
    // would blame a record of a file that has none.
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return EISDIR;
    }
    attach_input(f, file_name);
    return 0;
}

void FileUnit::attach_input(std::FILE* stream, const std::string& stream_name) {
    file = stream;
    name = stream_name;
    kind = UnitKind::Input;
    stage = UnitStage::Open;
    input.records = 0;
    input.kept_record.reset();
}

int FileUnit::prepare_output(const std::string& file_name, bool use_spooler) {
    const bool printer = is_printer_name(file_name);
    name = printer ? PRINTER_NAME : file_name;
    pending_line = false;
    input.records = 0;
    stage = UnitStage::Prepared;
    // The spooler is started when the outputs are committed, so that a run
    // that cannot start sends nothing to the printer.
    if (printer && use_spooler && spooler_on_path()) {
        kind = UnitKind::Spooler;
        return 0;
    }
    // Without a spooler the printer is a spool file under the fixed name.
    kind = printer ? UnitKind::Printer : UnitKind::Output;
    path = name;
    bool created = false;
    int fd = open_without_truncating(path, created);
    file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (created) ::unlink(path.c_str());
        kind = UnitKind::Closed;
        stage = UnitStage::Open;
        return error;
    }
    if (created) stage = UnitStage::PreparedNew;
    return 0;
}

void FileUnit::commit(ZeroedMemory* memory) {
    if (!is_prepared()) return;
    stage = UnitStage::Open;
    if (kind == UnitKind::Spooler) {
        // A spooler that goes away must give a write error, not end the
        // program on a broken pipe signal.
        std::signal(SIGPIPE, SIG_IGN);
        file = ::popen("lpr", "we");
        if (!file) {
            // No process left: the spool file.
            kind = UnitKind::Printer;
            file = std::fopen(PRINTER_NAME, "we");
        }
        if (!file) kind = UnitKind::Closed;
        buffer_output(memory);
        return;
    }
    // Replaced only now; a device or a pipe has no contents to replace.
    struct stat st;
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode))
        (void)!::ftruncate(::fileno(file), 0);
    buffer_output(memory);
}

void FileUnit::abandon() {
    if (!is_prepared()) return;
    if (file) std::fclose(file);
    file = nullptr;
    if (stage == UnitStage::PreparedNew) ::unlink(path.c_str());
    kind = UnitKind::Closed;
    stage = UnitStage::Open;
}

void FileUnit::attach(std::FILE* stream, const std::string& stream_name, ZeroedMemory* memory) {
    file = stream;
    name = stream_name;
    kind = UnitKind::Stream;
    stage = UnitStage::Open;
    pending_line = false;
    input.records = 0;
    buffer_output(memory);
}

// From here on the unit's records go through its buffer straight to the
// file descriptor; the stream is only flushed (of what it held before)
// and closed.
void FileUnit::buffer_output(ZeroedMemory* memory) {
    if (!file) return;
    std::fflush(file);
    const int fd = ::fileno(file);
    if (fd >= 0) buffer.attach(fd, memory);
}

int FileUnit::flush() {
    if (buffer.attached()) return buffer.flush();
    if (std::fflush(file) != 0 || std::ferror(file)) return error_or_eio();
    return 0;
}

FileUnit::Closing FileUnit::close() {
    Closing closing;
    if (!file) return closing;
    if (buffer.attached()) {
        if (carriage_control() && pending_line) {
            buffer.append("\n");
            buffer.commit();
        }
        closing.write_error = buffer.flush();
        buffer.detach();
    } else if (carriage_control() && pending_line) {
        std::fputc('\n', file);
    }
    pending_line = false;
    if ((std::fflush(file) != 0 || std::ferror(file)) && closing.write_error == 0)
        closing.write_error = error_or_eio();
    if (kind == UnitKind::Stream) {
        // Not ours to close; its errors are ours to tell.
        std::clearerr(file);
    } else if (kind == UnitKind::Spooler) {
        closing.spooler_status = ::pclose(file);
        if (closing.spooler_status == -1) closing.spooler_error = errno;
    } else if (std::fclose(file) != 0 && closing.write_error == 0) {
        closing.write_error = error_or_eio();
    }
    file = nullptr;
    kind = UnitKind::Closed;
    stage = UnitStage::Open;
    input.kept_record.reset();
    return closing;
}

}  // namespace hydran
