// A table indexed 1..N whose N follows the data set: sized when the data
// set's counts are known, grown (contents kept, new entries zero) when a
// later data set or a change record needs more, and never larger than
// what the data asked for. Element 0 exists but is never used, so that the
// indices of the data file can be used as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "memory/zeroed_memory.h"

namespace hydran {

// Thrown when a table cannot have the memory its data set needs; the run
// reports `bytes` and ends by the error exit, its output so far intact.
struct MemoryShortage {
    std::size_t bytes = 0;
    const char* what = "";  // upper case, for example "PIPE TABLES"
};

// An index outside a table is a fault of the program, never of the data:
// it stops the program at once, as the bounds-checked containers do.
[[noreturn]] inline void table_index_fault() { std::abort(); }

template <typename T>
class Table {
    static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value zero");

public:
    Table() = default;
    ~Table() { release(); }
    // A copy holds the entries in use, in memory of its own. A table that
    // is copied over again and again (a model reset from the one it was
    // taken from before every solution) keeps its memory when the copy
    // fits: the entries past those in use are cleared by grow and reset
    // before they are used, as after a reset to fewer entries.
    Table(const Table& other) { copy_from(other); }
    Table& operator=(const Table& other) {
        if (this == &other) return *this;
        if (own_ && other.p_ && other.n_ <= cap_) {
            std::memcpy(p_, other.p_, sizeof(T) * (static_cast<std::size_t>(other.n_) + 1));
            n_ = other.n_;
            return *this;
        }
        release();
        copy_from(other);
        return *this;
    }
    Table(Table&& other) noexcept { swap(other); }
    Table& operator=(Table&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }

    T& operator[](int i) {
        if (static_cast<unsigned>(i) > static_cast<unsigned>(n_)) [[unlikely]]
            table_index_fault();
        return p_[i];
    }
    const T& operator[](int i) const {
        if (static_cast<unsigned>(i) > static_cast<unsigned>(n_)) [[unlikely]]
            table_index_fault();
        return p_[i];
    }
    // Entries 1..capacity() exist.
    int capacity() const { return n_; }
    // Elements 0..capacity(), element 0 included (the unused one).
    const T* begin() const { return p_; }
    const T* end() const { return p_ ? p_ + n_ + 1 : p_; }
    T* data1() { return p_ ? p_ + 1 : nullptr; }
    const T* data1() const { return p_ ? p_ + 1 : nullptr; }

    void swap(Table& other) noexcept {
        std::swap(p_, other.p_);
        std::swap(n_, other.n_);
        std::swap(cap_, other.cap_);
        std::swap(own_, other.own_);
    }

    // All entries back to zero.
    void clear() {
        if (p_) std::memset(p_, 0, sizeof(T) * (static_cast<std::size_t>(n_) + 1));
    }

    // At least n entries, those held kept and the new ones zero. The
    // memory comes from `memory` while it has room, else from the system,
    // in either case zeroed without being written.
    void grow(int n, ZeroedMemory* memory = nullptr) {
        if (n < 0) n = 0;
        if (p_ && n <= n_) return;
        if (p_ && n <= cap_) {
            std::memset(p_ + n_ + 1, 0, sizeof(T) * static_cast<std::size_t>(n - n_));
            n_ = n;
            return;
        }
        const std::size_t count = static_cast<std::size_t>(n) + 1;
        T* p = nullptr;
        if (memory) p = static_cast<T*>(memory->take(count * sizeof(T), alignof(T)));
        bool own = false;
        if (!p) {
            p = static_cast<T*>(std::calloc(count, sizeof(T)));
            if (!p) throw MemoryShortage{count * sizeof(T)};
            own = true;
        }
        if (p_) std::memcpy(p, p_, sizeof(T) * (static_cast<std::size_t>(n_) + 1));
        release();
        p_ = p;
        n_ = cap_ = n;
        own_ = own;
    }
    // As grow, leaving room for later growth: a table that grows entry by
    // entry (the number maps, the equation rows) is copied only a few times.
    void grow_by_half(int n, ZeroedMemory* memory = nullptr) {
        if (p_ && n <= n_) return;
        if (p_ && n <= cap_) return grow(n, memory);
        const long long wanted = static_cast<long long>(cap_) + cap_ / 2;
        grow(wanted > n && wanted < INT32_MAX ? static_cast<int>(wanted) : n, memory);
    }
    // Exactly n entries, all zero, for a table that every data set starts
    // afresh: what the data set does not use is not touched.
    void reset(int n, ZeroedMemory* memory = nullptr) {
        if (n < 0) n = 0;
        if (p_ && n <= cap_) {
            std::memset(p_, 0, sizeof(T) * (static_cast<std::size_t>(n) + 1));
            n_ = n;
            return;
        }
        release();
        grow(n, memory);
    }

private:
    void copy_from(const Table& other) {
        if (!other.p_) return;
        grow(other.n_);
        std::memcpy(p_, other.p_, sizeof(T) * (static_cast<std::size_t>(n_) + 1));
    }
    void release() {
        if (own_) std::free(p_);
        p_ = nullptr;
        n_ = cap_ = -1;
        own_ = false;
    }

    T* p_ = nullptr;
    int n_ = -1;    // entries 1..n_ in use
    int cap_ = -1;  // entries 1..cap_ allocated
    bool own_ = false;
};

}  // namespace hydran
