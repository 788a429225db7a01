// One file unit: what it is connected to, and its way from opening through
// the replacement of an output's contents to closing. The table of units
// and their records are records/file_units.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "records/unit_buffer.h"

namespace hydran {

class ZeroedMemory;  // memory/zeroed_memory.h

enum class UnitKind : std::uint8_t {
    Closed,   // connected to nothing
    Console,  // unit 0: the program's standard input and output
    Input,    // a file read record by record
    Output,   // a file written record by record
    Printer,  // the printer's spool file LPT1
    Spooler,  // the printer through the print spooler, a pipe to `lpr`
    Stream,   // a stream the program was given (standard output)
};

// Where a unit stands between its opening and its first record: an output
// is opened first without touching its file, so that a run that cannot
// open all of its files leaves every file as it was.
enum class UnitStage : std::uint8_t {
    Open,         // reads or takes records
    Prepared,     // an output opened on an existing file, contents not yet replaced
    PreparedNew,  // an output on a file made by this run: removed when abandoned
};

// The lines of an input unit.
class InputLines {
public:
    InputLines() = default;
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // Reads the next line of `stream` without its line end (LF or CR-LF);
    // it stays valid until the next read. False at the end of the stream.
    bool read(std::FILE* stream, std::string_view& line);

    long records = 0;                        // records read so far
    std::optional<std::string> kept_record;  // a record read ahead, to be read again

private:
    char* buffer_ = nullptr;  // reused for every line
    std::size_t capacity_ = 0;
};

struct FileUnit {
    std::FILE* file = nullptr;
    std::string name;
    UnitKind kind = UnitKind::Closed;
    UnitStage stage = UnitStage::Open;
    std::string path;           // the file of an output, for its removal when abandoned
    bool pending_line = false;  // carriage control: a record waits for its line end
    InputLines input;
    UnitBuffer buffer;          // records of an output on their way to its file

    // The first character of every record says how it follows the one
    // before (the console and the printer).
    bool carriage_control() const {
        return kind == UnitKind::Console || kind == UnitKind::Printer || kind == UnitKind::Spooler;
    }
    bool reads_records() const { return file && kind == UnitKind::Input; }
    bool is_output() const { return file && kind != UnitKind::Input; }
    bool is_prepared() const { return stage != UnitStage::Open; }
    // An output whose contents are the run's: records written go to it.
    bool takes_records() const { return is_output() && !is_prepared(); }

    // Each open starts on a closed unit and returns 0, or the errno of the
    // failure with the unit left closed.
    int open_input(const std::string& file_name);
    // Opens an output without touching its file (creating it when missing);
    // the printer's spooler, when `use_spooler`, is only started by commit.
    int prepare_output(const std::string& file_name, bool use_spooler);
    // A prepared output's contents are replaced: from here on it takes
    // records, through its buffer in `memory` where that has room.
    void commit(ZeroedMemory* memory);
    // A prepared output goes back to what it was: closed untouched, or
    // removed when this run made it.
    void abandon();
    // `stream` as an output, written as it stands (appending where it
    // appends, a pipe where it is a pipe); flushed at the close, never
    // closed or truncated.
    void attach(std::FILE* stream, const std::string& stream_name, ZeroedMemory* memory);

    // `stream` as an input, read from where it stands and closed with the
    // unit.
    void attach_input(std::FILE* stream, const std::string& stream_name);

    // Writes what the unit holds out to its file: returns 0 or the errno.
    int flush();

    struct Closing {
        int write_error = 0;     // errno of a failed final write, or 0
        int spooler_status = 0;  // the print spooler's exit status (pclose) when not 0
        int spooler_error = 0;   // errno when that status is -1
    };
    Closing close();

private:
    void buffer_output(ZeroedMemory* memory);
};

}  // namespace hydran
