// The advice a large block gets ends when the block is released, also in a
// host that has the C heap serve every block from memory it keeps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <vector>

#include "common/owned_array.h"
#include "linux/advised_mappings.h"

namespace tessora_test {
namespace {

using tessora::Text;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(HugePageBlock, TheAdviceEndsWithItsBlock) {
    if (!KernelTakesAdvice()) GTEST_SKIP() << "this kernel takes no huge-page advice";
    const std::vector<Range> before = AdvisedMappings();
    // A host that has turned off the heap's own mappings (M_MMAP_MAX 0):
    // the heap then serves even the largest block from memory it keeps, the
    // case in which advice given to the block would outlive it. (A no-op
    // under a sanitizer's allocator.)
    mallopt(M_MMAP_MAX, 0);

    Range block{0, 0};
    void* hostBlock = nullptr;
    {
        Text text = Text::WithLength(40 * kMiB);
        ASSERT_TRUE(text.IsValid());
        block = Range{reinterpret_cast<std::uintptr_t>(text.data()),
                      reinterpret_cast<std::uintptr_t>(text.data()) + text.size() + 1};
        bool advised = false;
        for (const Range& range : NewSince(before)) {
            EXPECT_TRUE(range.Inside(block)) << range << " outside the block " << block;
            advised = advised || range.Overlaps(block);
        }
        EXPECT_TRUE(advised) << "the block " << block << " got no advice";
        // Something of the host's after the block, which keeps the heap from
        // shrinking past it once the block is gone.
        hostBlock = std::malloc(64 * 1024);
        ASSERT_NE(hostBlock, nullptr);
        static_cast<volatile char*>(hostBlock)[0] = 1;
    }
    for (const Range& range : NewSince(before)) {
        EXPECT_FALSE(range.Overlaps(block)) << "advice " << range << " outlived the block " << block;
        ADD_FAILURE() << "advised mapping " << range << " left after every block was released";
    }
    std::free(hostBlock);
    mallopt(M_MMAP_MAX, 65536);  // glibc's default
}

// Larger than any address space: the kernel refuses the mapping, and the
// array says it is out of memory, as for a failed malloc.
TEST(HugePageBlock, ARefusedMappingIsOutOfMemory) {
    const Text text = Text::WithLength(std::size_t{1} << 60);
    EXPECT_FALSE(text.IsValid());
    EXPECT_EQ(text.data(), nullptr);
    EXPECT_EQ(text.size(), 0u);
}

}  // namespace
}  // namespace tessora_test
