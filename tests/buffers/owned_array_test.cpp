// The owning arrays behind Text and ByteSequence, and the size arithmetic
// that must never wrap on a 32-bit size_t.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "base32/base32.h"
#include "base64/base64.h"
#include "common/conversions.h"
#include "common/owned_array.h"
#include "interface/c_string_copy.h"

namespace tessora {
namespace {

TEST(OwnedArray, EmptyIsValidAndTerminated) {
    const Text empty;
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.size(), 0u);
    // Terminated() must give a readable zero even when there is no storage and data() is null,
    // because entry points return it straight to the host.
    ASSERT_NE(empty.Terminated(), nullptr);
    EXPECT_EQ(empty.Terminated()[0], '\0');
    const ByteSequence noBytes = ByteSequence::WithLength(0);
    EXPECT_TRUE(noBytes.IsValid());
    EXPECT_EQ(noBytes.data(), nullptr);
    EXPECT_EQ(noBytes.Terminated()[0], 0);
}

TEST(OwnedArray, StorageIsTerminatedAfterItsLength) {
    Text text = Text::WithLength(3);
    ASSERT_TRUE(text.IsValid());
    // The length is given explicitly because the text holds a zero byte, where a C-string copy
    // would stop.
    std::memcpy(text.data(), "a\0b", 3);
    EXPECT_EQ(text.Terminated()[3], '\0');
    text.Shorten(1);
    EXPECT_EQ(text.size(), 1u);
    EXPECT_EQ(text.Terminated()[1], '\0');
    text.Shorten(2);  // never grows
    EXPECT_EQ(text.size(), 1u);
}

TEST(OwnedArray, MoveHandsOverTheStorage) {
    Text source = TextFromCString("abc");
    // Comparing this address later shows that a move passes on the same storage instead of copying
    // it.
    const char* storage = source.data();
    Text target = TextFromCString("old");
    target = std::move(source);
    EXPECT_EQ(target.data(), storage);
    EXPECT_EQ(target.size(), 3u);
    // A moved-from array is a valid empty one, not one in the out-of-memory state.
    EXPECT_EQ(source.size(), 0u);
    EXPECT_TRUE(source.IsValid());
    Text moved(std::move(target));
    EXPECT_EQ(moved.data(), storage);
    // The reference makes a self-move without writing one directly, which compilers warn about.
    // The assignment must not release the storage it is about to take.
    Text& alias = moved;
    moved = std::move(alias);
    EXPECT_EQ(moved.data(), storage);
}

TEST(OwnedArray, UnrepresentableLengthsFailWithoutAllocating) {
    // One more byte for the terminator would wrap SIZE_MAX to 0, so the length has to be refused
    // before that sum is used as an allocation size.
    EXPECT_FALSE(Text::WithLength(SIZE_MAX).IsValid());
    EXPECT_FALSE(ByteSequence::WithLength(SIZE_MAX).IsValid());
}

TEST(OwnedArray, ConversionsKeepEveryByte) {
    EXPECT_EQ(TextFromCString(nullptr).size(), 0u);
    EXPECT_TRUE(TextFromCString(nullptr).IsValid());
    Text text = Text::WithLength(4);
    // The escape \x80 ends before z, which is not a hex digit, so these are exactly four bytes.
    std::memcpy(text.data(), "\xff\x00\x80z", 4);
    const ByteSequence bytes = BytesOfText(text);
    ASSERT_EQ(bytes.size(), 4u);
    // The bytes come out unsigned: a signed char holding this pattern would compare as -1.
    EXPECT_EQ(bytes.data()[0], 0xFF);
    EXPECT_EQ(bytes.data()[1], 0x00);
    EXPECT_EQ(bytes.data()[2], 0x80);
    EXPECT_EQ(bytes.data()[3], 'z');
    // Failure passes through the conversion, so a caller can test the final result alone.
    EXPECT_FALSE(BytesOfText(Text::OutOfMemory()).IsValid());
}

TEST(EncodedLength, ExactForEveryRemainder) {
    // For 1000 bytes, Base64 has 333 groups of three and one byte over: 333 * 4 + 2 = 1334
    // characters, or 1336 padded. Base32 has exactly 200 groups of five, so both its lengths are
    // 1600.
    const struct {
        std::size_t bytes;
        std::size_t base64Padded, base64Unpadded, base32Padded, base32Unpadded;
    } rows[] = {
        {0, 0, 0, 0, 0},   {1, 4, 2, 8, 2},     {2, 4, 3, 8, 4},     {3, 4, 4, 8, 5},
        {4, 8, 6, 8, 7},   {5, 8, 7, 8, 8},     {6, 8, 8, 16, 10},   {1000, 1336, 1334, 1600, 1600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        std::size_t length = 0;
        ASSERT_TRUE(Base64EncodedLength(row.bytes, true, length));
        EXPECT_EQ(length, row.base64Padded);
        ASSERT_TRUE(Base64EncodedLength(row.bytes, false, length));
        EXPECT_EQ(length, row.base64Unpadded);
        // The flags have opposite senses: true asks Base64 for padding but tells Base32 to omit
        // it.
        ASSERT_TRUE(Base32EncodedLength(row.bytes, false, length));
        EXPECT_EQ(length, row.base32Padded);
        ASSERT_TRUE(Base32EncodedLength(row.bytes, true, length));
        EXPECT_EQ(length, row.base32Unpadded);
    }
}

TEST(EncodedLength, RefusesLengthsThatWouldWrap) {
    std::size_t length = 0;
    // The largest inputs whose padded encodings still fit (with room for the
    // terminating zero), and the first that do not.
    const std::size_t largestBase64 = (SIZE_MAX - 4) / 4 * 3 + 2;
    EXPECT_TRUE(Base64EncodedLength(largestBase64, true, length));
    // An encoding is longer than its input, so a smaller length would reveal a wrapped product.
    // With a 32-bit size_t the result here is 4294967292, three below SIZE_MAX, which leaves room
    // for the terminator.
    EXPECT_GT(length, largestBase64);
    EXPECT_LT(length, SIZE_MAX);
    const std::size_t largestBase32 = (SIZE_MAX - 8) / 8 * 5 + 4;
    EXPECT_TRUE(Base32EncodedLength(largestBase32, false, length));
    EXPECT_GT(length, largestBase32);
    EXPECT_LT(length, SIZE_MAX);
    for (const std::size_t bytes : {SIZE_MAX, largestBase64 + 1}) {
        SCOPED_TRACE(bytes);
        // Leaving out the padding must not get a refused length accepted.
        for (const bool pad : {true, false}) {
            EXPECT_FALSE(Base64EncodedLength(bytes, pad, length));
        }
    }
    for (const std::size_t bytes : {SIZE_MAX, largestBase32 + 1}) {
        SCOPED_TRACE(bytes);
        for (const bool omitPadding : {true, false}) {
            EXPECT_FALSE(Base32EncodedLength(bytes, omitPadding, length));
        }
    }
}

}  // namespace
}  // namespace tessora
