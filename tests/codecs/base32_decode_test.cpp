// Base32 decoding. The decoder never rejects input: a character outside the
// table (lower case included) counts as "A", "=" adds five zero bits and
// suppresses only the byte it completes, and leftover bits at the end are
// dropped. Every row goes through both the Text and the ByteSequence
// overload.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base32/base32.h"
#include "codecs/codec_test_support.h"

namespace {

using tessora::Base32Decode;
using tessora::ByteSequence;
using tessora::Text;
using tessora_test::ByteString;
using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::RepeatedByte;
using tessora_test::TextEquals;
using tessora_test::TextOf;

struct DecodeRow {
    std::string input;
    std::string expected;
};

void PrintTo(const DecodeRow& row, std::ostream* out) { *out << Escaped(row.input); }

const DecodeRow kDecodeRows[] = {
    // Too little to complete a byte, or every completed byte falls on "=".
    {"", ""},
    {"M", ""},
    {"=", ""},
    {"======", ""},
    {"M=Y=", ""},
    // RFC 4648 vectors, padded and unpadded alike.
    {"MY======", "f"},
    {"MY", "f"},
    {"MZXQ====", "fo"},
    {"MZXQ", "fo"},
    {"MZXW6===", "foo"},
    {"MZXW6", "foo"},
    {"MZXW6YQ=", "foob"},
    {"MZXW6YQ", "foob"},
    {"MZXW6YTB", "fooba"},
    {"MZXW6YTBOI======", "foobar"},
    {"MZXW6YTBOI", "foobar"},
    // Complete groups may be joined.
    {"MY======MY======", "ff"},
    {"MZXW6===MY======", "foof"},
    // A byte completed at "=" is dropped even when it holds data bits.
    {"MZ======", "f"},
    // "=" inside the text adds zero bits that shift what follows.
    {"MY==MY", ByteString({0x66, 0x06})},
    {"MY=A", ByteString({'f', 0x00})},
    // Lower case, the digits outside the alphabet and white space all count
    // as "A".
    {"my======", ByteString({0x00})},
    {"mzxw6ytb", ByteString({0x00, 0x00, 0x0F, 0x00, 0x00})},  // only "6" is a symbol here
    {"01", ByteString({0x00})},
    {"89", ByteString({0x00})},
    {"M Y", ByteString({0x60})},
    {"M\tY", ByteString({0x60})},
    {"MY======\n", "f"},
    {"MY======\r\n", ByteString({'f', 0x00})},
    // Characters of 0x80 and above count as "A", never as a negative index.
    {RepeatedByte(0x80, 8), RepeatedByte(0x00, 5)},
    {ByteString({0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xDF, 0xE0, 0xFF}), RepeatedByte(0x00, 5)},
    {ByteString({'M', 0xD9, 'Y'}), ByteString({0x60})},
    {"77777777", RepeatedByte(0xFF, 5)},
    // A zero byte in the input is one more character outside the table.
    {ByteString({'M', 0x00, 'Y'}), ByteString({0x60})},
    // Decoded zero bytes are kept, wherever they stand.
    {"AA======", ByteString({0x00})},
    {"AAAAAAAA", RepeatedByte(0x00, 5)},
    {"MZXQAYTB", ByteString({'f', 'o', 0x00, 'b', 'a'})},
    // Every symbol once, in alphabet order.
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
     ByteString({0x00, 0x44, 0x32, 0x14, 0xC7, 0x42, 0x54, 0xB6, 0x35, 0xCF, 0x84, 0x65, 0x3A, 0x56, 0xD7, 0xC6,
                 0x75, 0xBE, 0x77, 0xDF})},
    {std::string(160, '7'), RepeatedByte(0xFF, 100)},
};

class Base32DecodeRows : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(Base32DecodeRows, DecodesBothOverloadsAlike) {
    const DecodeRow& row = GetParam();
    EXPECT_TRUE(TextEquals(Base32Decode(TextOf(row.input)), row.expected)) << "Text overload";
    EXPECT_TRUE(TextEquals(Base32Decode(BytesOf(row.input)), row.expected)) << "ByteSequence overload";
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base32DecodeRows, ::testing::ValuesIn(kDecodeRows));

TEST(Base32DecodeOutOfMemory, InputInTheOutOfMemoryStateGivesNoText) {
    EXPECT_FALSE(Base32Decode(Text::OutOfMemory()).IsValid());
    EXPECT_FALSE(Base32Decode(ByteSequence::OutOfMemory()).IsValid());
}

}  // namespace
