// The buffer of an output unit: records collect in the program's own
// memory and go to the file in few large writes (at the end of every
// solution, data set and run, or when the buffer is full), instead of one
// system call per record.
//
// What was written must survive any end of the run, a crash included: the
// buffer keeps a committed length, advanced after each complete record,
// and a handler for the fatal signals and for std::terminate writes the
// committed bytes of every live buffer out with write(2) before the
// program dies (records/last_words.cpp). The report then ends on a record
// boundary, a prefix of the report of the full run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "memory/zeroed_memory.h"

namespace hydran {

class UnitBuffer {
public:
    // Large enough for the records of a solution of a mid-sized network;
    // memory is touched only as far as it is filled.
    static constexpr std::size_t CAPACITY = std::size_t(1) << 18;

    UnitBuffer() = default;
    ~UnitBuffer();
    UnitBuffer(const UnitBuffer&) = delete;
    UnitBuffer& operator=(const UnitBuffer&) = delete;

    // Starts buffering for the open file descriptor `fd` (not owned). The
    // buffer's memory, when it has none yet, is taken from `memory` where
    // it has room (see ZeroedMemory), else from the heap; when there is
    // none, the buffer stays detached.
    void attach(int fd, ZeroedMemory* memory = nullptr);
    // Before `memory` goes: a buffer held in it moves to the heap, with
    // its contents when it is attached (without heap memory, its committed
    // bytes are written out and it is detached).
    void leave(const ZeroedMemory& memory);
    // Stops buffering; the caller flushes first. Unwritten bytes are lost.
    void detach();
    bool attached() const { return fd_ >= 0; }

    // Adds the bytes of a record, or of part of one; the buffer is flushed
    // first when they would not fit.
    void append(std::string_view bytes) {
        // Every record of a run passes here: the usual case stays inline.
        if (fd_ >= 0 && error_ == 0 && bytes.size() <= CAPACITY - length_ && !bytes.empty()) {
            std::memcpy(data_ + length_, bytes.data(), bytes.size());
            length_ += bytes.size();
            return;
        }
        append_with_flush(bytes);
    }
    // Room for `count` more bytes, to be filled by the caller, when they
    // fit without a flush; else null (append() then does the rest).
    char* room(std::size_t count) {
        if (fd_ < 0 || error_ != 0 || count > CAPACITY - length_) return nullptr;
        char* at = data_ + length_;
        length_ += count;
        return at;
    }
    // The bytes appended so far end a record: they are safe from here on.
    void commit() { committed_.store(length_, std::memory_order_release); }

    // Writes the committed bytes to the file. Returns 0, or the errno of
    // the first failed write (kept: every later flush returns it too).
    int flush();
    int error() const { return error_; }

    // For the fatal-signal handler only: writes whatever is committed and
    // not yet written, with nothing but write(2).
    void write_out_committed() noexcept;

private:
    void append_with_flush(std::string_view bytes);
    int write_all(const char* bytes, std::size_t count) noexcept;

    char* data_ = nullptr;
    bool data_on_heap_ = false;
    std::size_t length_ = 0;  // bytes in the buffer, the last record's part included
    std::atomic<std::size_t> committed_{0};
    std::atomic<std::size_t> written_{0};
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace hydran
