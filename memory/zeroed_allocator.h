// An allocator for large arrays of numbers that start at zero: the memory
// comes zeroed from the system (calloc, which maps fresh pages for large
// blocks, or the run's ZeroedMemory block when one is given), and
// value-initialisation writes nothing. A page is then touched only when the
// solver first uses it, instead of all of them at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "memory/zeroed_memory.h"

namespace hydran {

template <typename T>
struct ZeroedAllocator {
    static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value zero");
    using value_type = T;

    // Blocks taken from `memory` are given back with it, not one by one;
    // without one (or when it is full) they come from calloc.
    ZeroedMemory* memory = nullptr;

    ZeroedAllocator() = default;
    explicit ZeroedAllocator(ZeroedMemory* from) noexcept : memory(from) {}
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>& other) noexcept : memory(other.memory) {}

    T* allocate(std::size_t n) {
        if (memory && n <= SIZE_MAX / sizeof(T))
            if (void* p = memory->take(n * sizeof(T), alignof(T))) return static_cast<T*>(p);
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept {
        if (!memory || !memory->holds(p)) std::free(p);
    }

    // Value-initialisation: the memory already holds zeros.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>& other) const noexcept { return memory == other.memory; }
};

// A vector of numbers whose new elements are zero without being written.
template <typename T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace hydran
