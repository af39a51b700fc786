// The huge-page advice as the library gives it: this program's own madvise
// takes precedence over the C library's, records each request and either
// passes it on or refuses it. A block mapped for itself gets advice for
// exactly the frames inside it, a heap block none, and a refusal leaves every
// result as it would have been.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base64/base64.h"
#include "common/huge_pages.h"
#include "common/owned_array.h"
#include "interface/c_string_copy.h"

namespace {

struct Advice {
    std::uintptr_t begin;
    std::size_t length;
    int advice;
};

bool recording = false;
bool refusing = false;
std::vector<Advice>* recorded = nullptr;

}  // namespace

extern "C" int madvise(void* address, std::size_t length, int advice) {
    if (recording && recorded != nullptr) recorded->push_back({reinterpret_cast<std::uintptr_t>(address), length, advice});
    if (recording && refusing) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(syscall(SYS_madvise, address, length, advice));
}

namespace tessora {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

class HugePageAdvice : public ::testing::Test {
protected:
    void SetUp() override { recorded = &advice_; }
    void TearDown() override {
        recording = false;
        refusing = false;
        recorded = nullptr;
    }

    void Record(bool refuse) {
        advice_.clear();
        refusing = refuse;
        recording = true;
    }
    void StopRecording() { recording = false; }

    std::vector<Advice> advice_;
};

struct LengthRow {
    std::size_t length;
    bool advised;  // false: a heap block, never advised
};

// A block of `length` elements takes length + 1 bytes.
const LengthRow kLengths[] = {
    {1, false},
    {4096, false},
    {4 * kMiB, false},
    {32 * kMiB - 2, false},
    {32 * kMiB - 1, true},
    {32 * kMiB + 4095, true},
    {64 * kMiB + 5, true},
};

TEST_F(HugePageAdvice, EachBlockGetsTheFramesInsideIt) {
    for (const LengthRow& row : kLengths) {
        SCOPED_TRACE(row.length);
        Record(false);
        Text text = Text::WithLength(row.length);
        StopRecording();
        ASSERT_TRUE(text.IsValid());
        const std::uintptr_t block = reinterpret_cast<std::uintptr_t>(text.data());
        const AddressRange frames = HugePageFramesIn(block, row.length + 1);
        if (!row.advised) {
            EXPECT_TRUE(advice_.empty());
            continue;
        }
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(advice_.size(), 1u);
        EXPECT_EQ(advice_[0].advice, MADV_HUGEPAGE);
        EXPECT_EQ(advice_[0].begin, frames.begin);
        EXPECT_EQ(advice_[0].length, frames.end - frames.begin);
        // Inside the block, terminator included, and whole frames only.
        EXPECT_GE(advice_[0].begin, block);
        EXPECT_LE(advice_[0].begin + advice_[0].length, block + row.length + 1);
        EXPECT_EQ(advice_[0].begin % kHugePageSize, 0u);
        EXPECT_EQ(advice_[0].length % kHugePageSize, 0u);
    }
}

TEST_F(HugePageAdvice, AnEmptyArrayAsksNothing) {
    Record(false);
    const ByteSequence none = ByteSequence::WithLength(0);
    StopRecording();
    EXPECT_TRUE(none.IsValid());
    EXPECT_TRUE(advice_.empty());
}

// Non-zero bytes of every value, so that the argument copy keeps them all.
Text PatternText(std::size_t length) {
    Text text = Text::WithLength(length);
    for (std::size_t i = 0; i < length; ++i) text.data()[i] = static_cast<char>(1 + (i * 131 + i / 255) % 255);
    return text;
}

TEST_F(HugePageAdvice, ARefusalChangesNoResult) {
    const std::size_t length = 40 * kMiB + 7;
    const Text input = PatternText(length);
    ASSERT_TRUE(input.IsValid());
    const Text accepted = Base64Encode(input);
    ASSERT_TRUE(accepted.IsValid());

    Record(true);
    const Text copy = TextFromCString(input.data());
    const Text refused = Base64Encode(copy);
    const Text back = Base64Decode(refused);
    StopRecording();

    // The argument copy, the byte copy and the result of each call asked.
    EXPECT_GE(advice_.size(), 5u);
    ASSERT_TRUE(copy.IsValid());
    ASSERT_TRUE(refused.IsValid());
    ASSERT_TRUE(back.IsValid());
    ASSERT_EQ(copy.size(), length);
    EXPECT_EQ(std::memcmp(copy.data(), input.data(), length), 0);
    ASSERT_EQ(refused.size(), accepted.size());
    EXPECT_EQ(std::memcmp(refused.data(), accepted.data(), accepted.size()), 0);
    ASSERT_EQ(back.size(), length);
    EXPECT_EQ(std::memcmp(back.data(), input.data(), length), 0);
}

}  // namespace
}  // namespace tessora
