// Where the storage of an OwnedArray comes from.
//
// Blocks come from the C heap, except on Linux a block of 32 MiB or more:
// that one gets a private anonymous mapping of its own, aligned to a 2 MiB
// frame, whose frames are advised for transparent huge pages, and it is
// unmapped when it is released. glibc maps a block that large afresh for
// every call too (32 MiB is the most its adaptive mmap threshold grows to),
// and the kernel then faults it in 4 KiB at a time as the call first writes
// it, which costs more than the conversion itself; advised, each 2 MiB frame
// comes in one fault. Smaller blocks stay on the heap, which after a call or
// two serves them from pages it already has: mapping those afresh would cost
// more than the faults it saves.
//
// Why a mapping of its own: huge-page advice belongs to the mapping, not to
// a block in it. Advice given to a heap block would stay on the heap after
// free, and the host's later allocations there would get huge pages it never
// asked for. Nor can advice be taken back: MADV_NOHUGEPAGE sets a flag of its
// own instead of clearing MADV_HUGEPAGE's, and under THP mode "always" it
// would take huge pages away from the host. A mapping that is the block's
// alone ends with the block, advice and all, so the host's mappings are left
// exactly as they were, and the C heap, which never sees these blocks, keeps
// its thresholds and trimming as the host set them. Where the kernel refuses
// the advice (no transparent huge pages, an older kernel), nothing else
// changes.
#ifndef TESSORA_COMMON_BLOCK_STORAGE_H
#define TESSORA_COMMON_BLOCK_STORAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessora {

struct BlockStorage {
    void* storage = nullptr;    // null: out of memory
    std::size_t mappedBytes = 0;  // 0: from the C heap; else the length of its own mapping
};

#if defined(__linux__) && !defined(TESSORA_NO_HUGE_PAGE_ADVICE)

constexpr std::size_t kOwnMappingMinimum = std::size_t{32} << 20;

inline BlockStorage MapAdvisedBlock(std::size_t bytes) noexcept {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (bytes > SIZE_MAX - kHugePageSize - page) return BlockStorage();
    const std::size_t blockBytes = (bytes + page - 1) & ~(page - 1);
    // One frame more than the block, so that a frame boundary lies within
    // the first frame's length of the start; the rest is unmapped at once.
    const std::size_t reserved = blockBytes + kHugePageSize;
    void* mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return BlockStorage();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (aligned > start) (void)munmap(mapping, aligned - start);
    const std::uintptr_t tail = aligned + blockBytes;
    if (start + reserved > tail) (void)munmap(reinterpret_cast<void*>(tail), start + reserved - tail);

    const AddressRange frames = HugePageFramesIn(aligned, bytes);
    if (!frames.empty()) {
        (void)madvise(reinterpret_cast<void*>(frames.begin), frames.end - frames.begin, MADV_HUGEPAGE);
    }
    BlockStorage block;
    block.storage = reinterpret_cast<void*>(aligned);
    block.mappedBytes = blockBytes;
    return block;
}

// Storage for `bytes` bytes, before anything is written to it.
inline BlockStorage AllocateBlock(std::size_t bytes) noexcept {
    if (bytes >= kOwnMappingMinimum) return MapAdvisedBlock(bytes);
    BlockStorage block;
    block.storage = std::malloc(bytes);
    return block;
}

inline void ReleaseBlock(void* storage, std::size_t mappedBytes) noexcept {
    if (mappedBytes != 0) {
        (void)munmap(storage, mappedBytes);
    } else {
        std::free(storage);
    }
}

#else

inline BlockStorage AllocateBlock(std::size_t bytes) noexcept {
    BlockStorage block;
    block.storage = std::malloc(bytes);
    return block;
}

inline void ReleaseBlock(void* storage, std::size_t mappedBytes) noexcept {
    (void)mappedBytes;
    std::free(storage);
}

#endif

}  // namespace tessora

#endif
