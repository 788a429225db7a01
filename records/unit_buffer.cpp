#include "records/unit_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "records/last_words.h"

namespace hydran {

UnitBuffer::~UnitBuffer() {
    detach();
    if (data_on_heap_) std::free(data_);
}

void UnitBuffer::attach(int fd, ZeroedMemory* memory) {
    detach();
    if (!data_ && memory) data_ = static_cast<char*>(memory->take(CAPACITY, 64));
    if (!data_) {
        // malloc, not a zero-filled container: the pages are touched only
        // as the records fill them.
        data_ = static_cast<char*>(std::malloc(CAPACITY));
        // Without memory for a buffer the unit stays unbuffered: its
        // records go through its stream, as before it was attached.
        if (!data_) return;
        data_on_heap_ = true;
    }
    length_ = 0;
    committed_.store(0);
    written_.store(0);
    error_ = 0;
    fd_ = fd;
    register_buffer(this);
}

void UnitBuffer::leave(const ZeroedMemory& memory) {
    if (!data_ || data_on_heap_ || !memory.holds(data_)) return;
    // The signal handler may write the committed bytes out at any moment:
    // it sees either the old memory or the copy, both whole.
    HeldSignals held;
    char* copy = nullptr;
    if (fd_ >= 0) {
        copy = static_cast<char*>(std::malloc(CAPACITY));
        if (!copy) {
            // No memory for the copy: what is committed goes out now and
            // the unit goes on unbuffered, through its stream.
            flush();
            detach();
        } else {
            std::memcpy(copy, data_, length_);
        }
    }
    data_ = copy;
    data_on_heap_ = copy != nullptr;
}

void UnitBuffer::detach() {
    if (fd_ < 0) return;
    unregister_buffer(this);
    fd_ = -1;
    length_ = 0;
    committed_.store(0);
    written_.store(0);
}

void UnitBuffer::append_with_flush(std::string_view bytes) {
    // An empty record part may come with no storage at all (a null data
    // pointer), which memcpy must not be given.
    if (fd_ < 0 || error_ != 0 || bytes.empty()) return;
    if (length_ + bytes.size() > CAPACITY) {
        // Only committed bytes go out: a record is never split between
        // a flush and a crash.
        if (flush() != 0) return;
        if (length_ + bytes.size() > CAPACITY) {
            // A part of a record longer than the whole buffer (never made
            // by the program's layouts) goes out at once.
            HeldSignals held;
            int err = write_all(data_, length_);
            if (err == 0) err = write_all(bytes.data(), bytes.size());
            length_ = 0;
            error_ = err;
            return;
        }
    }
    std::memcpy(data_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
}

int UnitBuffer::write_all(const char* p, std::size_t n) noexcept {
    while (n > 0) {
        ssize_t done = ::write(fd_, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        p += done;
        n -= std::size_t(done);
    }
    return 0;
}

int UnitBuffer::flush() {
    if (fd_ < 0) return error_;
    std::size_t committed = committed_.load(std::memory_order_acquire);
    if (error_ == 0 && committed > 0) {
        HeldSignals held;
        std::size_t written = written_.load();
        int err = write_all(data_ + written, committed - written);
        if (err != 0) {
            error_ = err;
        } else {
            // The uncommitted part of a record moves to the front.
            std::memmove(data_, data_ + committed, length_ - committed);
            length_ -= committed;
            written_.store(0);
            committed_.store(0);
        }
    }
    return error_;
}

void UnitBuffer::write_out_committed() noexcept {
    if (fd_ < 0 || error_ != 0) return;
    std::size_t committed = committed_.load(std::memory_order_acquire);
    std::size_t written = written_.load();
    if (committed <= written) return;
    if (write_all(data_ + written, committed - written) == 0) written_.store(committed);
}

}  // namespace hydran
