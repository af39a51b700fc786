// Which part of a block is advised for huge pages: only 2 MiB frames that
// lie wholly inside it, so that the advice never touches memory the block
// does not own.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/huge_pages.h"

namespace tessora {
namespace {

constexpr std::uintptr_t kMiB = std::uintptr_t{1} << 20;
constexpr std::uintptr_t kFrame = kHugePageSize;

struct FramesRow {
    const char* name;
    // Plain numbers, not pointers: nothing is mapped at these addresses, so rows can sit anywhere
    // in the address space.
    std::uintptr_t block;
    std::size_t size;
    std::uintptr_t begin;  // begin == end: no frame
    std::uintptr_t end;
};

// The start rounds up to a frame boundary and the end rounds down. The row with the 16-byte header
// covers 64 MiB + 16 to 68 MiB + 17, which leaves 66 to 68 MiB. In the last row the block ends one
// byte short of completing its third frame, so only two frames remain; the row before it would
// pass the top of the address space and yields none.
const FramesRow kRows[] = {
    {"aligned, exactly one frame", 64 * kMiB, kFrame, 64 * kMiB, 66 * kMiB},
    {"aligned, one byte short of a frame", 64 * kMiB, kFrame - 1, 0, 0},
    {"aligned, a frame and a byte", 64 * kMiB, kFrame + 1, 64 * kMiB, 66 * kMiB},
    {"malloc's 16-byte header before a 4 MiB block", 64 * kMiB + 16, 4 * kMiB + 1, 66 * kMiB, 68 * kMiB},
    {"straddles two frames without holding either", 65 * kMiB, kFrame, 0, 0},
    {"ends exactly on a frame boundary", 65 * kMiB, 3 * kMiB, 66 * kMiB, 68 * kMiB},
    {"starts one byte past a boundary", 64 * kMiB + 1, 8 * kMiB, 66 * kMiB, 72 * kMiB},
    {"64 MiB and its terminator from an unaligned mapping", 0x7f010010, 64 * kMiB + 1, 0x7f200000, 0x83000000},
    {"a small block", 64 * kMiB + 64, 4096, 0, 0},
    {"nothing", 64 * kMiB, 0, 0, 0},
    {"a block that would wrap the address space", UINTPTR_MAX - kMiB, 4 * kMiB, 0, 0},
    {"a block that ends at the top of the address space", UINTPTR_MAX - 3 * kFrame + 1, 3 * kFrame - 1,
     UINTPTR_MAX - 3 * kFrame + 1, UINTPTR_MAX - kFrame + 1},
};

TEST(HugePageFrames, OnlyWholeFramesInsideTheBlock) {
    for (const FramesRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const AddressRange frames = HugePageFramesIn(row.block, row.size);
        EXPECT_EQ(frames.begin, row.begin);
        EXPECT_EQ(frames.end, row.end);
        // Rows without a frame expect 0 for both ends, which would fail the comparison with the
        // block's start.
        if (!frames.empty()) {
            EXPECT_GE(frames.begin, row.block);
            // Compared as a distance from the block's start, so no sum of address and size can
            // wrap.
            EXPECT_LE(frames.end - row.block, row.size);
            EXPECT_EQ(frames.begin % kFrame, 0u);
            EXPECT_EQ(frames.end % kFrame, 0u);
        }
    }
}

}  // namespace
}  // namespace tessora
