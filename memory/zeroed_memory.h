// One block of zeroed memory from which a run takes its large tables (the
// network model, the solver's work and its factor store).
//
// Every page a process touches for the first time costs a fault, and on
// virtual machines such a fault costs far more than the work done on the
// page: a run of a 1000-pipe network touches about 150 fresh pages of
// tables, which took longer than its whole numerical work. Taken from one
// block, the tables can share large pages where the system offers them
// (one fault for 2 MB); where it does not, the block behaves like any
// zeroed allocation and pages are touched only as the tables fill them.
//
// Blocks are handed out in order and never given back one by one; the
// whole block goes back to the system when the object is destroyed, so it
// must outlive everything taken from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace hydran {

class ZeroedMemory {
public:
    // Reserves room for `capacity` bytes of tables (plus alignment).
    explicit ZeroedMemory(std::size_t capacity);
    ~ZeroedMemory();
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    // `bytes` of zeroed memory aligned to `alignment` (a power of two no
    // larger than 4096), or nullptr when the block is exhausted (or could
    // not be had at all): the caller then allocates elsewhere.
    void* take(std::size_t bytes, std::size_t alignment) noexcept;

    // Whether p was handed out by this block.
    bool holds(const void* p) const noexcept {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const auto b = reinterpret_cast<std::uintptr_t>(base_);
        return base_ && a >= b && a - b < capacity_;
    }

    // Bytes handed out so far, and the room of the block.
    std::size_t used() const { return used_; }
    std::size_t capacity() const { return capacity_; }

private:
    char* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    char* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// Constructs a T in `memory` when it has room, else on the heap; either
// way the pointer's deleter does what the place needs.
template <typename T, typename... Args>
std::unique_ptr<T, void (*)(T*)> make_in(ZeroedMemory* memory, Args&&... args) {
    if (memory)
        if (void* p = memory->take(sizeof(T), alignof(T)))
            return {::new (p) T(std::forward<Args>(args)...), [](T* t) { t->~T(); }};
    return {new T(std::forward<Args>(args)...), [](T* t) { delete t; }};
}

}  // namespace hydran
