// Every encoder and decoder variant on the rows of codecs/codec_rows.h, and
// the decoders on text that no encoder writes. Each operation goes through
// both its Text and its ByteSequence overload where it has both.
//
// The decoders never reject input: a character outside the table counts as
// the symbol 0, "=" adds zero bits and suppresses only the byte it completes,
// and bits that fill no whole byte at the end are dropped. Since "A" is the
// symbol 0 of every alphabet, a row's text with each "A" replaced by a
// foreign character still decodes to the row's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "base32/base32.h"
#include "base64/base64.h"
#include "codecs/codec_rows.h"
#include "codecs/codec_test_support.h"
#include "common/decode_table.h"

namespace {

using tessora::ByteSequence;
using tessora::DecodeTable;
using tessora::Text;
using tessora_test::Base64EveryGroupValue;
using tessora_test::ByteString;
using tessora_test::BytesOf;
using tessora_test::CodecRow;
using tessora_test::CodecRows;
using tessora_test::EncodingOf;
using tessora_test::Escaped;
using tessora_test::RepeatedByte;
using tessora_test::TextEquals;
using tessora_test::TextOf;
using tessora_test::Variant;

// One codec operation; `fromText` is null where only the ByteSequence
// overload exists (the generic Base64 layer).
struct Operation {
    const char* name;
    Variant variant;
    bool padded;  // encoders: whether the text they write is padded
    Text (*fromText)(const Text&);
    Text (*fromBytes)(const ByteSequence&);
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

// Both overloads of `operation` on `input` give exactly `expected`.
::testing::AssertionResult Gives(const Operation& operation, const std::string& input, const std::string& expected) {
    if (operation.fromText != nullptr) {
        ::testing::AssertionResult viaText = TextEquals(operation.fromText(TextOf(input)), expected);
        if (!viaText) return viaText << " (Text overload, input " << Escaped(input) << ")";
    }
    ::testing::AssertionResult viaBytes = TextEquals(operation.fromBytes(BytesOf(input)), expected);
    if (!viaBytes) return viaBytes << " (ByteSequence overload, input " << Escaped(input) << ")";
    return ::testing::AssertionSuccess();
}

const Operation kEncoders[] = {
    {"Base64Encode", Variant::kBase64, true, [](const Text& t) { return tessora::Base64Encode(t); },
     [](const ByteSequence& b) { return tessora::Base64Encode(b); }},
    {"Base64UrlEncode", Variant::kBase64Url, false, [](const Text& t) { return tessora::Base64UrlEncode(t); },
     [](const ByteSequence& b) { return tessora::Base64UrlEncode(b); }},
    {"Base64EncodeWith standard alphabet, padded", Variant::kBase64, true, nullptr,
     [](const ByteSequence& b) { return tessora::Base64EncodeWith(b, tessora::kBase64Alphabet, true); }},
    {"Base64EncodeWith standard alphabet, unpadded", Variant::kBase64, false, nullptr,
     [](const ByteSequence& b) { return tessora::Base64EncodeWith(b, tessora::kBase64Alphabet, false); }},
    {"Base64EncodeWith URL-safe alphabet, unpadded", Variant::kBase64Url, false, nullptr,
     [](const ByteSequence& b) { return tessora::Base64EncodeWith(b, tessora::kBase64UrlAlphabet, false); }},
    {"Base64EncodeWith URL-safe alphabet, padded", Variant::kBase64Url, true, nullptr,
     [](const ByteSequence& b) { return tessora::Base64EncodeWith(b, tessora::kBase64UrlAlphabet, true); }},
    // Note the sense of Base32Encode's switch: true leaves the padding out.
    {"Base32Encode padding written", Variant::kBase32, true,
     [](const Text& t) { return tessora::Base32Encode(t, false); },
     [](const ByteSequence& b) { return tessora::Base32Encode(b, false); }},
    {"Base32Encode padding omitted", Variant::kBase32, false,
     [](const Text& t) { return tessora::Base32Encode(t, true); },
     [](const ByteSequence& b) { return tessora::Base32Encode(b, true); }},
};

// A decoder takes padded and unpadded text alike, so `padded` is unused.
const Operation kDecoders[] = {
    {"Base64Decode", Variant::kBase64, false, [](const Text& t) { return tessora::Base64Decode(t); },
     [](const ByteSequence& b) { return tessora::Base64Decode(b); }},
    {"Base64DecodeWith Base64DecodeTable", Variant::kBase64, false, nullptr,
     [](const ByteSequence& b) { return tessora::Base64DecodeWith(b, tessora::Base64DecodeTable); }},
    {"Base64UrlDecode", Variant::kBase64Url, false, [](const Text& t) { return tessora::Base64UrlDecode(t); },
     [](const ByteSequence& b) { return tessora::Base64UrlDecode(b); }},
    {"Base64DecodeWith Base64UrlDecodeTable", Variant::kBase64Url, false, nullptr,
     [](const ByteSequence& b) { return tessora::Base64DecodeWith(b, tessora::Base64UrlDecodeTable); }},
    {"Base32Decode", Variant::kBase32, false, [](const Text& t) { return tessora::Base32Decode(t); },
     [](const ByteSequence& b) { return tessora::Base32Decode(b); }},
};

std::vector<Operation> DecodersOf(std::initializer_list<Variant> variants) {
    std::vector<Operation> chosen;
    for (const Operation& decoder : kDecoders) {
        if (std::find(variants.begin(), variants.end(), decoder.variant) != variants.end()) chosen.push_back(decoder);
    }
    return chosen;
}

std::vector<CodecRow> RowsWithBytes() {
    std::vector<CodecRow> rows;
    for (const CodecRow& row : CodecRows()) {
        if (!row.bytes.empty()) rows.push_back(row);
    }
    return rows;
}

const CodecRow& RowOf(const std::string& bytes) {
    for (const CodecRow& row : CodecRows()) {
        if (row.bytes == bytes) return row;
    }
    ADD_FAILURE() << "no row holds " << Escaped(bytes);
    return CodecRows().front();
}

// Characters that no table of the variant holds: white space, control
// characters, zero bytes, bytes of 0x80 and above, the other Base64
// variant's last two symbols, and for Base32 lower case and the digits
// outside its alphabet.
std::string ForeignCharacters(Variant variant) {
    std::string foreign = std::string(" \t\r\n.\x01\x7F\x80\xBF\xC0\xFF") + '\0';
    switch (variant) {
        case Variant::kBase64: return foreign + "-_";
        case Variant::kBase64Url: return foreign + "+/";
        case Variant::kBase32: return foreign + "amz0189+/-_";
    }
    return foreign;
}

// The symbol of value 63 or 31, whose bits would show if they were kept.
char HighestSymbol(Variant variant) {
    switch (variant) {
        case Variant::kBase64: return '/';
        case Variant::kBase64Url: return '_';
        case Variant::kBase32: return '7';
    }
    return '=';
}

// ---- Encoders ----

class EncoderRows : public ::testing::TestWithParam<std::tuple<Operation, CodecRow>> {};

TEST_P(EncoderRows, WriteTheRowsText) {
    const Operation& encoder = std::get<0>(GetParam());
    const CodecRow& row = std::get<1>(GetParam());
    EXPECT_TRUE(Gives(encoder, row.bytes, EncodingOf(row, encoder.variant, encoder.padded)));
}

INSTANTIATE_TEST_SUITE_P(Vectors, EncoderRows,
                         ::testing::Combine(::testing::ValuesIn(kEncoders), ::testing::ValuesIn(CodecRows())));

// An alphabet of the generic layer's caller: the standard one reversed, so
// that no symbol keeps its standard value.
constexpr char kReversed[65] = "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA";

// The generic encoder writes whatever character the given alphabet holds at
// each position; nothing of the standard alphabet is built in.
TEST(Base64EncodeWithAlphabet, ReadsEveryPositionFromTheGivenAlphabet) {
    EXPECT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf(Base64EveryGroupValue()), kReversed, true), kReversed));
    EXPECT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf("f"), kReversed, true), "mf=="));
    EXPECT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf("fo"), kReversed, false), "mZD"));
}

// ---- Decoders on what the encoders write ----

class DecoderRows : public ::testing::TestWithParam<std::tuple<Operation, CodecRow>> {
protected:
    const Operation& decoder() const { return std::get<0>(GetParam()); }
    const CodecRow& row() const { return std::get<1>(GetParam()); }
    std::string Encoded(bool padded) const { return EncodingOf(row(), decoder().variant, padded); }
};

TEST_P(DecoderRows, GiveTheRowsBytesFromPaddedAndUnpaddedText) {
    EXPECT_TRUE(Gives(decoder(), Encoded(true), row().bytes)) << "padded";
    EXPECT_TRUE(Gives(decoder(), Encoded(false), row().bytes)) << "unpadded";
}

TEST_P(DecoderRows, CountCharactersOutsideTheTableAsTheSymbolZero) {
    for (char foreign : ForeignCharacters(decoder().variant)) {
        SCOPED_TRACE("\"A\" replaced by " + Escaped(std::string(1, foreign)));
        for (bool padded : {true, false}) {
            std::string text = Encoded(padded);
            std::replace(text.begin(), text.end(), 'A', foreign);
            EXPECT_TRUE(Gives(decoder(), text, row().bytes));
        }
    }
}

// Padded text ends on a group boundary, where the bits come out even: one
// more character adds too few bits for a byte.
TEST_P(DecoderRows, DropBitsLeftOverAfterPaddedText) {
    for (char extra : {HighestSymbol(decoder().variant), '=', '\n'}) {
        EXPECT_TRUE(Gives(decoder(), Encoded(true) + extra, row().bytes));
    }
}

TEST_P(DecoderRows, GoOnAfterPadding) {
    const std::string f = EncodingOf(RowOf("f"), decoder().variant, true);
    EXPECT_TRUE(Gives(decoder(), Encoded(true) + f, row().bytes + "f"));
}

INSTANTIATE_TEST_SUITE_P(Vectors, DecoderRows,
                         ::testing::Combine(::testing::ValuesIn(kDecoders), ::testing::ValuesIn(CodecRows())));

// The last symbol of an encoding completes its last byte and holds bits of
// no other, so "=" in its place drops exactly that byte.
class DecoderRowsWithBytes : public DecoderRows {};

TEST_P(DecoderRowsWithBytes, DropTheByteThatPaddingCompletes) {
    const std::string withoutLast = row().bytes.substr(0, row().bytes.size() - 1);
    for (bool padded : {true, false}) {
        std::string text = Encoded(padded);
        text[text.find_last_not_of('=')] = '=';
        EXPECT_TRUE(Gives(decoder(), text, withoutLast));
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, DecoderRowsWithBytes,
                         ::testing::Combine(::testing::ValuesIn(kDecoders), ::testing::ValuesIn(RowsWithBytes())));

// ---- Decoders on text that no encoder writes ----

struct LenientRow {
    std::string input;
    std::string expected;
    std::string expectedWithUrlTable;  // read by the URL-safe decoders only
};

void PrintTo(const LenientRow& row, std::ostream* out) { *out << Escaped(row.input); }

// Base64 text that holds none of "+/-_" decodes alike with either table.
LenientRow Same(std::string input, std::string expected) { return {input, expected, expected}; }

LenientRow Base32(std::string input, std::string expected) { return {input, expected, std::string()}; }

// The same bytes with the last 12 bits taken from two zero symbols: the
// whole alphabet of one Base64 variant read with the other's table.
std::string EveryGroupValueWithZeroTail() { return Base64EveryGroupValue().substr(0, 46) + ByteString({0xD0, 0x00}); }

const LenientRow kBase64LenientRows[] = {
    // Too little to complete a byte, or nothing but padding.
    Same("Z", ""),
    Same("A", ""),
    Same("==", ""),
    Same("====", ""),
    // Padding cut short.
    Same("Zg=", "f"),
    // "=" inside the text adds zero bits that shift what follows, and drops
    // only the byte it completes itself.
    Same("Zg=A", ByteString({'f', 0x00})),
    Same("Z=g=", ByteString({0x08})),
    Same("Zm9=v", "fo"),
    // White space and line breaks are symbols of value 0 inside the text too.
    Same("Zm9v\r\n", ByteString({'f', 'o', 'o', 0x00})),
    Same("Zm 9v", ByteString({0x66, 0x60, 0x3D})),
    Same("Zm\t9v", ByteString({0x66, 0x60, 0x3D})),
    Same("Zm9v Zm9v", ByteString({'f', 'o', 'o', 0x01, 0x99, 0xBD})),
    // The last two symbols of the other variant count as "A".
    {"+/8=", ByteString({0xFB, 0xFF}), ByteString({0x00, 0x0F})},
    {"-_8", ByteString({0x00, 0x0F}), ByteString({0xFB, 0xFF})},
    {"/w==", ByteString({0xFF}), ByteString({0x03})},
    {"_w", ByteString({0x03}), ByteString({0xFF})},
    {"+/+/", ByteString({0xFB, 0xFF, 0xBF}), ByteString({0x00, 0x00, 0x00})},
    {"-_-_", ByteString({0x00, 0x00, 0x00}), ByteString({0xFB, 0xFF, 0xBF})},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", Base64EveryGroupValue(),
     EveryGroupValueWithZeroTail()},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", EveryGroupValueWithZeroTail(),
     Base64EveryGroupValue()},
    // Characters of 0x80 and above count as "A", never as a negative index.
    Same(ByteString({0x80, 0xBF, 0xC0, 0xFF}), ByteString({0x00, 0x00, 0x00})),
    Same(ByteString({'Z', 'm', 0xE9, '9', 'v'}), ByteString({0x66, 0x60, 0x3D})),
    Same(ByteString({'Z', 0xFF, '=', '='}), ByteString({0x64})),
    // A zero byte in the input is one more character outside the table.
    Same(ByteString({'Z', 'm', 0x00, '9', 'v'}), ByteString({0x66, 0x60, 0x3D})),
};

const LenientRow kBase32LenientRows[] = {
    // Too little to complete a byte, or every completed byte falls on "=".
    Base32("M", ""),
    Base32("======", ""),
    Base32("M=Y=", ""),
    // A byte completed at "=" is dropped even when it holds data bits.
    Base32("MZ======", "f"),
    // "=" inside the text adds zero bits that shift what follows.
    Base32("MY==MY", ByteString({0x66, 0x06})),
    Base32("MY=A", ByteString({'f', 0x00})),
    // Lower case, the digits outside the alphabet and white space all count
    // as "A".
    Base32("my======", ByteString({0x00})),
    Base32("mzxw6ytb", ByteString({0x00, 0x00, 0x0F, 0x00, 0x00})),  // only "6" is a symbol here
    Base32("01", ByteString({0x00})),
    Base32("89", ByteString({0x00})),
    Base32("M Y", ByteString({0x60})),
    Base32("M\tY", ByteString({0x60})),
    Base32("MY======\r\n", ByteString({'f', 0x00})),
    // Characters of 0x80 and above count as "A", never as a negative index.
    Base32(ByteString({0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xDF, 0xE0, 0xFF}), RepeatedByte(0x00, 5)),
    Base32(ByteString({'M', 0xD9, 'Y'}), ByteString({0x60})),
    // A zero byte in the input is one more character outside the table.
    Base32(ByteString({'M', 0x00, 'Y'}), ByteString({0x60})),
};

class LenientDecoding : public ::testing::TestWithParam<std::tuple<Operation, LenientRow>> {};

TEST_P(LenientDecoding, NeverRejectsInput) {
    const Operation& decoder = std::get<0>(GetParam());
    const LenientRow& row = std::get<1>(GetParam());
    const bool urlTable = decoder.variant == Variant::kBase64Url;
    EXPECT_TRUE(Gives(decoder, row.input, urlTable ? row.expectedWithUrlTable : row.expected));
}

INSTANTIATE_TEST_SUITE_P(Base64, LenientDecoding,
                         ::testing::Combine(::testing::ValuesIn(DecodersOf({Variant::kBase64, Variant::kBase64Url})),
                                            ::testing::ValuesIn(kBase64LenientRows)));
INSTANTIATE_TEST_SUITE_P(Base32, LenientDecoding,
                         ::testing::Combine(::testing::ValuesIn(DecodersOf({Variant::kBase32})),
                                            ::testing::ValuesIn(kBase32LenientRows)));

// The generic decoder takes every symbol value from the table it is given.
TEST(Base64DecodeWithTable, ReadsSymbolValuesFromTheGivenTable) {
    static constexpr DecodeTable kReversedTable = tessora::DecodeTableFromAlphabet(kReversed);
    EXPECT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOf(kReversed), kReversedTable), Base64EveryGroupValue()));
    EXPECT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOf("mf=="), kReversedTable), "f"));
    // "A" stands last in this alphabet, so it is the symbol 63, not 0.
    EXPECT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOf("AA"), kReversedTable), ByteString({0xFF})));
}

// ---- Out of memory ----

class OutOfMemoryInput : public ::testing::TestWithParam<Operation> {};

TEST_P(OutOfMemoryInput, GivesNoText) {
    const Operation& operation = GetParam();
    if (operation.fromText != nullptr) {
        EXPECT_FALSE(operation.fromText(Text::OutOfMemory()).IsValid()) << "Text";
    }
    EXPECT_FALSE(operation.fromBytes(ByteSequence::OutOfMemory()).IsValid()) << "ByteSequence";
}

INSTANTIATE_TEST_SUITE_P(Encoders, OutOfMemoryInput, ::testing::ValuesIn(kEncoders));
INSTANTIATE_TEST_SUITE_P(Decoders, OutOfMemoryInput, ::testing::ValuesIn(kDecoders));

}  // namespace
