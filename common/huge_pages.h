// Transparent huge pages for the large blocks of a call.
//
// A large block that the C heap maps afresh for a call (glibc maps every
// block of 32 MiB or more, and smaller ones until its threshold has adapted)
// is faulted in page by page as the call first writes it: thousands of faults
// of 4 KiB for every block, every call, which cost more than the conversion
// itself. Advised for huge pages, the kernel faults the block's whole 2 MiB
// frames in one go each. The advice covers only frames that lie wholly inside
// the block, so it never reaches memory the block does not own; it asks
// nothing of the allocator and changes no setting of the process. Where the
// kernel refuses it (no transparent huge pages, an older kernel), nothing else
// changes.
#ifndef TESSORA_COMMON_HUGE_PAGES_H
#define TESSORA_COMMON_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// Asks for huge pages on the frames of a block malloc has just returned,
// before anything is written to it; the answer is of no consequence.
inline void AdviseHugePages(void* block, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const AddressRange frames = HugePageFramesIn(reinterpret_cast<std::uintptr_t>(block), size);
    if (!frames.empty()) {
        (void)madvise(reinterpret_cast<void*>(frames.begin), frames.end - frames.begin, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace tessora

#endif
