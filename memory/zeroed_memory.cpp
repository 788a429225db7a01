#include "memory/zeroed_memory.h"

#include <sys/mman.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define HYDRAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HYDRAN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef HYDRAN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace hydran {

namespace {

// Under AddressSanitizer the block is poisoned except for what has been
// handed out, with a gap after each piece, so that a table overrun is
// caught as it would be between separate heap blocks.
#ifdef HYDRAN_ADDRESS_SANITIZER
constexpr std::size_t GAP = 64;
void poison(char* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void unpoison(char* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr std::size_t GAP = 0;
void poison(char*, std::size_t) {}
void unpoison(char*, std::size_t) {}
#endif

// The size of the large pages the block is laid out for. Where the system
// has other sizes or none, the alignment costs nothing but address space.
constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t capacity) {
    if (capacity == 0) return;
    const std::size_t size = round_up(capacity, LARGE_PAGE);
    // Mapped one large page longer, so that an aligned start lies inside.
    void* p = mmap(nullptr, size + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) return;
    mapping_ = static_cast<char*>(p);
    mapping_size_ = size + LARGE_PAGE;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
    base_ = mapping_ + (round_up(start, LARGE_PAGE) - start);
    capacity_ = size;
#ifdef MADV_HUGEPAGE
    // Advice only: where large pages are off or none is free, the block
    // is backed by ordinary pages.
    (void)madvise(base_, capacity_, MADV_HUGEPAGE);
#endif
    poison(base_, capacity_);
}

ZeroedMemory::~ZeroedMemory() {
    if (!mapping_) return;
    unpoison(base_, capacity_);
    munmap(mapping_, mapping_size_);
}

void* ZeroedMemory::take(std::size_t bytes, std::size_t alignment) noexcept {
    if (!base_ || alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 4096)
        return nullptr;
    const std::size_t start = round_up(used_, alignment);
    if (start > capacity_ || bytes > capacity_ - start) return nullptr;
    used_ = start + bytes;
    unpoison(base_ + start, bytes);
    used_ = used_ + GAP < capacity_ ? used_ + GAP : capacity_;
    return base_ + start;
}

}  // namespace hydran
