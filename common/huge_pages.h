// The 2 MiB frames of a block: the part of it that transparent huge pages
// can back. common/block_storage.h says which blocks are advised and why.
#ifndef TESSORA_COMMON_HUGE_PAGES_H
#define TESSORA_COMMON_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

namespace tessora {

// The huge page size of x86-64 and of 32-bit x86 with PAE.
constexpr std::uintptr_t kHugePageSize = std::uintptr_t{2} << 20;

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;  // begin == end: empty

    bool empty() const noexcept { return begin == end; }
};

// The whole huge-page frames inside the `size` bytes at `block`; empty when
// there is none.
constexpr AddressRange HugePageFramesIn(std::uintptr_t block, std::size_t size) noexcept {
    const std::uintptr_t mask = kHugePageSize - 1;
    if (size < kHugePageSize || block > UINTPTR_MAX - mask) return AddressRange();
    const std::uintptr_t first = (block + mask) & ~mask;
    const std::uintptr_t blockEnd = block + size;
    const std::uintptr_t last = blockEnd & ~mask;
    if (blockEnd < block || last <= first) return AddressRange();
    AddressRange range;
    range.begin = first;
    range.end = last;
    return range;
}

}  // namespace tessora

#endif
