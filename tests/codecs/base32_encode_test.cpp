// Base32 encoding with padding written (omitPadding false) and left out
// (omitPadding true). Every row goes through both the Text and the
// ByteSequence overload.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base32/base32.h"
#include "codecs/codec_test_support.h"

namespace {

using tessora::Base32Encode;
using tessora::ByteSequence;
using tessora::kBase32Alphabet;
using tessora::Text;
using tessora_test::ByteString;
using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::RepeatedByte;
using tessora_test::TextEquals;
using tessora_test::TextOf;

struct EncodeRow {
    std::string input;
    std::string padded;    // omitPadding false
    std::string unpadded;  // omitPadding true
};

void PrintTo(const EncodeRow& row, std::ostream* out) { *out << Escaped(row.input); }

const EncodeRow kEncodeRows[] = {
    {"", "", ""},
    // RFC 4648 test vectors: every length modulo 5.
    {"f", "MY======", "MY"},
    {"fo", "MZXQ====", "MZXQ"},
    {"foo", "MZXW6===", "MZXW6"},
    {"foob", "MZXW6YQ=", "MZXW6YQ"},
    {"fooba", "MZXW6YTB", "MZXW6YTB"},
    {"foobar", "MZXW6YTBOI======", "MZXW6YTBOI"},
    // Bytes of 0x80 and above are 128 to 255, never sign-extended.
    {ByteString({0xFF, 0x80, 0x00}), "76AAA===", "76AAA"},
    {RepeatedByte(0xFF, 5), "77777777", "77777777"},
    {ByteString({0x80}), "QA======", "QA"},
    // Zero bytes are ordinary bytes, wherever they stand.
    {ByteString({0x00}), "AA======", "AA"},
    {RepeatedByte(0x00, 5), "AAAAAAAA", "AAAAAAAA"},
    {ByteString({'f', 'o', 0x00, 'b', 'a'}), "MZXQAYTB", "MZXQAYTB"},
    // Bytes whose 5-bit groups run through 0 to 31 in order.
    {ByteString({0x00, 0x44, 0x32, 0x14, 0xC7, 0x42, 0x54, 0xB6, 0x35, 0xCF, 0x84, 0x65, 0x3A, 0x56, 0xD7, 0xC6,
                 0x75, 0xBE, 0x77, 0xDF}),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"},
    // Long input stays one unbroken line; padding only at the very end.
    {RepeatedByte(0xFF, 101), std::string(160, '7') + "74======", std::string(160, '7') + "74"},
};

class Base32EncodeRows : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(Base32EncodeRows, PaddingWritten) {
    const EncodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base32Encode(TextOf(row.input), false), row.padded)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base32Encode(BytesOf(row.input), false), row.padded)) << "ByteSequence overload";
}

TEST_P(Base32EncodeRows, PaddingOmitted) {
    const EncodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base32Encode(TextOf(row.input), true), row.unpadded)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base32Encode(BytesOf(row.input), true), row.unpadded)) << "ByteSequence overload";
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base32EncodeRows, ::testing::ValuesIn(kEncodeRows));

TEST(Base32EncodeAlphabet, HoldsTheThirtyTwoSymbols) {
    EXPECT_EQ(std::string(kBase32Alphabet), "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
}

TEST(Base32EncodeOutOfMemory, InputInTheOutOfMemoryStateGivesNoText) {
    for (bool omitPadding : {false, true}) {
        SCOPED_TRACE(omitPadding ? "padding omitted" : "padding written");
        EXPECT_FALSE(Base32Encode(Text::OutOfMemory(), omitPadding).IsValid());
        EXPECT_FALSE(Base32Encode(ByteSequence::OutOfMemory(), omitPadding).IsValid());
    }
}

}  // namespace
