// Base64 encoding: the standard (padded) and URL-safe (unpadded) variants and
// the generic encoder with either alphabet and either pad setting. Every row
// goes through both the Text and the ByteSequence overload.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base64/base64.h"
#include "codecs/codec_test_support.h"

namespace {

using tessora::Base64Encode;
using tessora::Base64EncodeWith;
using tessora::Base64UrlEncode;
using tessora::ByteSequence;
using tessora::kBase64Alphabet;
using tessora::kBase64UrlAlphabet;
using tessora::Text;
using tessora_test::ByteString;
using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::RepeatedByte;
using tessora_test::TextEquals;
using tessora_test::TextOf;

struct EncodeRow {
    std::string input;
    std::string standard;  // standard alphabet, padded
    std::string url;       // URL-safe alphabet, unpadded
};

void PrintTo(const EncodeRow& row, std::ostream* out) { *out << Escaped(row.input); }

// The standard text without its trailing "=".
std::string WithoutPadding(std::string text) {
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

// The unpadded text filled up with "=" to a multiple of four characters.
std::string WithPadding(std::string text) {
    while (text.size() % 4 != 0) text.push_back('=');
    return text;
}

// Bytes whose 6-bit groups run through 0 to 63 in order, so the encoded text
// is the whole alphabet.
const std::string kEveryGroupValue =
    ByteString({0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F, 0x41, 0x14, 0x93, 0x51,
                0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2, 0x9A,
                0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF});

const EncodeRow kEncodeRows[] = {
    {"", "", ""},
    // RFC 4648 test vectors.
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    // Bytes of 0x80 and above are 128 to 255, never sign-extended; they also
    // reach the two characters where the variants differ.
    {ByteString({0xFF}), "/w==", "_w"},
    {ByteString({0xFB, 0xFF}), "+/8=", "-_8"},
    {ByteString({0xFB, 0xFF, 0xBF}), "+/+/", "-_-_"},
    {ByteString({0x80, 0x7F}), "gH8=", "gH8"},
    // Zero bytes are ordinary bytes, wherever they stand.
    {ByteString({0x00}), "AA==", "AA"},
    {ByteString({0x00, 0x00, 0x00}), "AAAA", "AAAA"},
    {ByteString({'f', 0x00, 'o', 0x00}), "ZgBvAA==", "ZgBvAA"},
    {kEveryGroupValue, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"},
    // Long input stays one unbroken line.
    {RepeatedByte(0xFF, 120), std::string(160, '/'), std::string(160, '_')},
};

class Base64EncodeRows : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(Base64EncodeRows, StandardVariantIsPaddedWithPlusAndSlash) {
    const EncodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base64Encode(TextOf(row.input)), row.standard)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base64Encode(BytesOf(row.input)), row.standard)) << "ByteSequence overload";
}

TEST_P(Base64EncodeRows, UrlVariantIsUnpaddedWithMinusAndUnderscore) {
    const EncodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base64UrlEncode(TextOf(row.input)), row.url)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base64UrlEncode(BytesOf(row.input)), row.url)) << "ByteSequence overload";
}

TEST_P(Base64EncodeRows, GenericEncoderTakesAlphabetAndPadSwitch) {
    const EncodeRow& row = GetParam();
    const ByteSequence input = BytesOf(row.input);
    EXPECT_TRUE(TextEquals(Base64EncodeWith(input, kBase64Alphabet, true), row.standard));
    EXPECT_TRUE(TextEquals(Base64EncodeWith(input, kBase64Alphabet, false), WithoutPadding(row.standard)));
    EXPECT_TRUE(TextEquals(Base64EncodeWith(input, kBase64UrlAlphabet, false), row.url));
    EXPECT_TRUE(TextEquals(Base64EncodeWith(input, kBase64UrlAlphabet, true), WithPadding(row.url)));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64EncodeRows, ::testing::ValuesIn(kEncodeRows));

TEST(Base64EncodeAlphabets, HoldTheSixtyFourSymbolsOfEachVariant) {
    EXPECT_EQ(std::string(kBase64Alphabet), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(std::string(kBase64UrlAlphabet), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

// The generic encoder writes whatever character the given alphabet holds at
// each position; nothing of the standard alphabet is built in.
TEST(Base64EncodeWithAlphabet, ReadsEveryPositionFromTheGivenAlphabet) {
    static const char kReversed[65] = "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA";
    EXPECT_TRUE(TextEquals(Base64EncodeWith(BytesOf(kEveryGroupValue), kReversed, true), kReversed));
    EXPECT_TRUE(TextEquals(Base64EncodeWith(BytesOf("f"), kReversed, true), "mf=="));
    EXPECT_TRUE(TextEquals(Base64EncodeWith(BytesOf("fo"), kReversed, false), "mZD"));
}

TEST(Base64EncodeOutOfMemory, InputInTheOutOfMemoryStateGivesNoText) {
    EXPECT_FALSE(Base64Encode(Text::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64Encode(ByteSequence::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64UrlEncode(Text::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64UrlEncode(ByteSequence::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64EncodeWith(ByteSequence::OutOfMemory(), kBase64Alphabet, true).IsValid());
}

}  // namespace
