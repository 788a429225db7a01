// An allocator for large arrays of numbers that start at zero: the memory
// comes zeroed from the system (calloc, which maps fresh pages for large
// blocks), and value-initialisation writes nothing. A page is then touched
// only when the solver first uses it, instead of all of them at start-up.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace hydran {

template <typename T>
struct ZeroedAllocator {
    static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value zero");
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Value-initialisation: the memory already holds zeros.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

// A vector of numbers whose new elements are zero without being written.
template <typename T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace hydran
