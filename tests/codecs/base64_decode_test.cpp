// Base64 decoding with the standard and the URL-safe table. The decoder never
// rejects input: a character outside the table counts as "A", "=" adds six
// zero bits and suppresses only the byte it completes, and leftover bits at
// the end are dropped. Every row goes through the Text overload, the
// ByteSequence overload and the generic decoder with the matching table.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base64/base64.h"
#include "codecs/codec_test_support.h"
#include "common/decode_table.h"

namespace {

using tessora::Base64Decode;
using tessora::Base64DecodeTable;
using tessora::Base64DecodeWith;
using tessora::Base64UrlDecode;
using tessora::Base64UrlDecodeTable;
using tessora::ByteSequence;
using tessora::DecodeTable;
using tessora::DecodeTableFromAlphabet;
using tessora::Text;
using tessora_test::ByteString;
using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::RepeatedByte;
using tessora_test::TextEquals;
using tessora_test::TextOf;

struct DecodeRow {
    std::string input;
    std::string standard;  // decoded with the standard table
    std::string url;       // decoded with the URL-safe table
};

void PrintTo(const DecodeRow& row, std::ostream* out) { *out << Escaped(row.input); }

// Rows that decode alike with either table: they hold no "+/-_".
DecodeRow Same(std::string input, std::string expected) { return {input, expected, expected}; }

const std::string kAlphabetBytes =
    ByteString({0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F, 0x41, 0x14, 0x93, 0x51,
                0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2, 0x9A,
                0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF});
// The same bytes with the last 12 bits taken from two zero symbols.
const std::string kAlphabetBytesWithZeroTail = kAlphabetBytes.substr(0, 46) + ByteString({0xD0, 0x00});

const DecodeRow kDecodeRows[] = {
    // Too little to complete a byte, or nothing but padding.
    Same("", ""),
    Same("Z", ""),
    Same("A", ""),
    Same("=", ""),
    Same("==", ""),
    Same("====", ""),
    // RFC 4648 vectors, padded and unpadded alike.
    Same("Zg==", "f"),
    Same("Zg=", "f"),
    Same("Zg", "f"),
    Same("Zm8=", "fo"),
    Same("Zm8", "fo"),
    Same("Zm9v", "foo"),
    Same("Zm9vYg==", "foob"),
    Same("Zm9vYg", "foob"),
    Same("Zm9vYmE=", "fooba"),
    Same("Zm9vYmE", "fooba"),
    Same("Zm9vYmFy", "foobar"),
    // Decoding goes on after padding.
    Same("Zg==Zg==", "ff"),
    Same("Zm9v=", "foo"),
    // "=" inside the text adds zero bits that shift what follows, and drops
    // only the byte it completes itself.
    Same("Zg=A", ByteString({'f', 0x00})),
    Same("Z=g=", ByteString({0x08})),
    Same("Zm9=v", "fo"),
    // White space and line breaks are symbols of value 0.
    Same("Zm9v\n", "foo"),
    Same("Zm9v\r\n", ByteString({'f', 'o', 'o', 0x00})),
    Same("Zm 9v", ByteString({0x66, 0x60, 0x3D})),
    Same("Zm\t9v", ByteString({0x66, 0x60, 0x3D})),
    Same("Zm9v Zm9v", ByteString({'f', 'o', 'o', 0x01, 0x99, 0xBD})),
    // The special characters of the other variant count as "A".
    {"+/8=", ByteString({0xFB, 0xFF}), ByteString({0x00, 0x0F})},
    {"-_8", ByteString({0x00, 0x0F}), ByteString({0xFB, 0xFF})},
    {"/w==", ByteString({0xFF}), ByteString({0x03})},
    {"_w", ByteString({0x03}), ByteString({0xFF})},
    {"+/+/", ByteString({0xFB, 0xFF, 0xBF}), ByteString({0x00, 0x00, 0x00})},
    {"-_-_", ByteString({0x00, 0x00, 0x00}), ByteString({0xFB, 0xFF, 0xBF})},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", kAlphabetBytes,
     kAlphabetBytesWithZeroTail},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", kAlphabetBytesWithZeroTail,
     kAlphabetBytes},
    // Characters of 0x80 and above count as "A", never as a negative index.
    Same(ByteString({0x80, 0xBF, 0xC0, 0xFF}), ByteString({0x00, 0x00, 0x00})),
    Same(ByteString({'Z', 'm', 0xE9, '9', 'v'}), ByteString({0x66, 0x60, 0x3D})),
    Same(ByteString({'Z', 0xFF, '=', '='}), ByteString({0x64})),
    // A zero byte in the input is one more character outside the table.
    Same(ByteString({'Z', 'm', 0x00, '9', 'v'}), ByteString({0x66, 0x60, 0x3D})),
    // Decoded zero bytes are kept, wherever they stand.
    Same("AA==", ByteString({0x00})),
    Same("AAAA", ByteString({0x00, 0x00, 0x00})),
    Same("ZgBvAA==", ByteString({'f', 0x00, 'o', 0x00})),
    Same(std::string(160, 'A'), RepeatedByte(0x00, 120)),
};

class Base64DecodeRows : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(Base64DecodeRows, StandardTable) {
    const DecodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base64Decode(TextOf(row.input)), row.standard)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base64Decode(BytesOf(row.input)), row.standard)) << "ByteSequence overload";
    EXPECT_TRUE(TextEquals(Base64DecodeWith(BytesOf(row.input), Base64DecodeTable), row.standard))
        << "generic decoder";
}

TEST_P(Base64DecodeRows, UrlTable) {
    const DecodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base64UrlDecode(TextOf(row.input)), row.url)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base64UrlDecode(BytesOf(row.input)), row.url)) << "ByteSequence overload";
    EXPECT_TRUE(TextEquals(Base64DecodeWith(BytesOf(row.input), Base64UrlDecodeTable), row.url))
        << "generic decoder";
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64DecodeRows, ::testing::ValuesIn(kDecodeRows));

// The generic decoder takes every symbol value from the table it is given.
TEST(Base64DecodeWithTable, ReadsSymbolValuesFromTheGivenTable) {
    static constexpr char kReversed[65] = "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA";
    static constexpr DecodeTable kReversedTable = DecodeTableFromAlphabet(kReversed);
    EXPECT_TRUE(TextEquals(Base64DecodeWith(BytesOf(kReversed), kReversedTable), kAlphabetBytes));
    EXPECT_TRUE(TextEquals(Base64DecodeWith(BytesOf("mf=="), kReversedTable), "f"));
    // "A" stands last in this alphabet, so it is the symbol 63, not 0.
    EXPECT_TRUE(TextEquals(Base64DecodeWith(BytesOf("AA"), kReversedTable), ByteString({0xFF})));
}

TEST(Base64DecodeOutOfMemory, InputInTheOutOfMemoryStateGivesNoText) {
    EXPECT_FALSE(Base64Decode(Text::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64Decode(ByteSequence::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64UrlDecode(Text::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64UrlDecode(ByteSequence::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base64DecodeWith(ByteSequence::OutOfMemory(), Base64DecodeTable).IsValid());
}

}  // namespace
