// Random data, fixed seeds. Two kinds of checks:
//  - decoding what an encoder wrote gives back the bytes, for every codec and
//    padding setting;
//  - the encoders and the lenient decoders agree with a small model written
//    here in a different style: the data as one string of '0'/'1' bits, cut
//    into symbols or bytes by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base64/base64.h"
#include "codecs/codec_test_support.h"
#include "common/decode_table.h"

namespace {

using tessora::Text;
using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::TextEquals;
using tessora_test::TextOf;

const std::string kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const std::string kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const std::string kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Lengths 0 to 300 cover every tail of both codecs many times over; the
// larger ones exercise long runs.
std::vector<std::size_t> TestLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (std::size_t n : {1021u, 4096u, 4099u, 65541u}) lengths.push_back(n);
    return lengths;
}

// mt19937 output is fixed by the standard, so the data is the same on every
// platform; the distributions of <random> are not, hence the masking.
std::string RandomBytes(std::mt19937& random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Text for the lenient decoders: mostly alphabet characters, with "=",
// white space, line breaks, zero bytes, bytes of 0x80 and above and other
// characters outside the alphabet mixed in.
std::string RandomLenientText(std::mt19937& random, std::size_t length, const std::string& alphabet,
                              const std::string& foreign) {
    static const std::string kWhiteSpace = " \t\r\n";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const auto kind = static_cast<unsigned>(random() % 20);
        const auto pick = static_cast<std::uint32_t>(random());
        if (kind < 11) {
            text.push_back(alphabet[pick % alphabet.size()]);
        } else if (kind < 14) {
            text.push_back('=');
        } else if (kind < 16) {
            text.push_back(kWhiteSpace[pick % kWhiteSpace.size()]);
        } else if (kind < 18) {
            text.push_back(static_cast<char>(0x80 + pick % 0x80));
        } else if (kind < 19) {
            text.push_back(foreign[pick % foreign.size()]);
        } else {
            text.push_back('\0');
        }
    }
    return text;
}

// ---- The model ----

std::string BitsOfBytes(const std::string& bytes) {
    std::string bits;
    for (char c : bytes) {
        const unsigned byte = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit) bits.push_back(((byte >> bit) & 1u) != 0 ? '1' : '0');
    }
    return bits;
}

unsigned ValueOfBits(const std::string& bits) {
    unsigned value = 0;
    for (char bit : bits) value = value * 2 + (bit == '1' ? 1u : 0u);
    return value;
}

// Cut the bits into symbols of `width` bits, the last one filled up with zero
// bits, and write each symbol's character; padding fills the text up to a
// whole group.
std::string ModelEncode(const std::string& bytes, const std::string& alphabet, std::size_t width,
                        std::size_t groupLength, bool pad) {
    std::string bits = BitsOfBytes(bytes);
    if (bits.size() % width != 0) bits.append(width - bits.size() % width, '0');
    std::string text;
    for (std::size_t start = 0; start < bits.size(); start += width) {
        text.push_back(alphabet[ValueOfBits(bits.substr(start, width))]);
    }
    if (pad && text.size() % groupLength != 0) text.append(groupLength - text.size() % groupLength, '=');
    return text;
}

// Every character stands for `width` bits: its position in the alphabet, or
// zero bits when it is not there. Byte k is bits 8k to 8k+7; the character
// holding bit 8k+7 completes it, and the byte is kept unless that character
// is "=". Bits that fill no whole byte are dropped.
std::string ModelDecode(const std::string& text, const std::string& alphabet, std::size_t width) {
    std::string bits;
    for (char c : text) {
        const std::size_t position = alphabet.find(c);
        const unsigned value = position == std::string::npos ? 0u : static_cast<unsigned>(position);
        for (std::size_t bit = width; bit-- > 0;) bits.push_back(((value >> bit) & 1u) != 0 ? '1' : '0');
    }
    std::string bytes;
    for (std::size_t k = 0; k < bits.size() / 8; ++k) {
        const std::size_t completedBy = (8 * k + 7) / width;
        if (text[completedBy] == '=') continue;
        bytes.push_back(static_cast<char>(ValueOfBits(bits.substr(8 * k, 8))));
    }
    return bytes;
}

std::string ModelBase64(const std::string& bytes, const std::string& alphabet, bool pad) {
    return ModelEncode(bytes, alphabet, 6, 4, pad);
}

std::string ModelBase32(const std::string& bytes, bool pad) { return ModelEncode(bytes, kBase32, 5, 8, pad); }

// Both overloads of a codec operation, given the same content.
template <typename Operation>
::testing::AssertionResult BothOverloadsGive(Operation operation, const std::string& input,
                                             const std::string& expected) {
    ::testing::AssertionResult viaText = TextEquals(operation(TextOf(input)), expected);
    if (!viaText) return viaText << " (Text overload, input " << Escaped(input) << ")";
    ::testing::AssertionResult viaBytes = TextEquals(operation(BytesOf(input)), expected);
    if (!viaBytes) return viaBytes << " (ByteSequence overload, input " << Escaped(input) << ")";
    return ::testing::AssertionSuccess();
}

// The model itself, on vectors worked out by hand, before it is trusted.
TEST(CodecModel, AgreesWithKnownVectors) {
    EXPECT_EQ(ModelBase64("foob", kStandard, true), "Zm9vYg==");
    EXPECT_EQ(ModelBase64("fooba", kUrlSafe, false), "Zm9vYmE");
    EXPECT_EQ(ModelBase32("foob", true), "MZXW6YQ=");
    EXPECT_EQ(ModelBase32("foobar", false), "MZXW6YTBOI");
    EXPECT_EQ(ModelDecode("Z=g=", kStandard, 6), std::string(1, '\x08'));
    EXPECT_EQ(ModelDecode("MY==MY", kBase32, 5), std::string("\x66\x06"));
    EXPECT_EQ(ModelDecode("MZ======", kBase32, 5), "f");
}

// ---- Round trips ----

// The content of an encoder's result as a ByteSequence, for the decoders'
// ByteSequence overloads.
tessora::ByteSequence BytesOfResult(const Text& text) { return BytesOf(tessora_test::StringOf(text)); }

TEST(RoundTrip, Base64EveryVariantAndPadSetting) {
    using tessora::Base64Decode;
    using tessora::Base64Encode;
    using tessora::Base64EncodeWith;
    using tessora::Base64UrlDecode;
    using tessora::Base64UrlEncode;
    std::mt19937 random(20240611u);
    for (std::size_t length : TestLengths()) {
        const std::string bytes = RandomBytes(random, length);
        SCOPED_TRACE("length " + std::to_string(length));

        ASSERT_TRUE(TextEquals(Base64Decode(Base64Encode(TextOf(bytes))), bytes));
        ASSERT_TRUE(TextEquals(Base64Decode(BytesOfResult(Base64Encode(BytesOf(bytes)))), bytes));
        ASSERT_TRUE(TextEquals(Base64UrlDecode(Base64UrlEncode(TextOf(bytes))), bytes));
        ASSERT_TRUE(TextEquals(Base64UrlDecode(BytesOfResult(Base64UrlEncode(BytesOf(bytes)))), bytes));
        // Unpadded standard text and padded URL-safe text decode as well.
        ASSERT_TRUE(TextEquals(Base64Decode(Base64EncodeWith(BytesOf(bytes), tessora::kBase64Alphabet, false)), bytes));
        ASSERT_TRUE(
            TextEquals(Base64UrlDecode(Base64EncodeWith(BytesOf(bytes), tessora::kBase64UrlAlphabet, true)), bytes));
    }
}

TEST(RoundTrip, Base32WithAndWithoutPadding) {
    using tessora::Base32Decode;
    using tessora::Base32Encode;
    std::mt19937 random(5u);
    for (std::size_t length : TestLengths()) {
        const std::string bytes = RandomBytes(random, length);
        SCOPED_TRACE("length " + std::to_string(length));
        for (bool omitPadding : {false, true}) {
            SCOPED_TRACE(omitPadding ? "padding omitted" : "padding written");
            ASSERT_TRUE(TextEquals(Base32Decode(Base32Encode(TextOf(bytes), omitPadding)), bytes));
            ASSERT_TRUE(TextEquals(Base32Decode(BytesOfResult(Base32Encode(BytesOf(bytes), omitPadding))), bytes));
        }
    }
}

// ---- Agreement with the model ----

TEST(ModelAgreement, Base64Encoders) {
    std::mt19937 random(77u);
    for (std::size_t length : TestLengths()) {
        const std::string bytes = RandomBytes(random, length);
        SCOPED_TRACE("length " + std::to_string(length));
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base64Encode(in); }, bytes,
                                      ModelBase64(bytes, kStandard, true)));
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base64UrlEncode(in); }, bytes,
                                      ModelBase64(bytes, kUrlSafe, false)));
        for (bool pad : {false, true}) {
            ASSERT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf(bytes), tessora::kBase64Alphabet, pad),
                                   ModelBase64(bytes, kStandard, pad)));
            ASSERT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf(bytes), tessora::kBase64UrlAlphabet, pad),
                                   ModelBase64(bytes, kUrlSafe, pad)));
        }
    }
}

TEST(ModelAgreement, Base32Encoder) {
    std::mt19937 random(78u);
    for (std::size_t length : TestLengths()) {
        const std::string bytes = RandomBytes(random, length);
        SCOPED_TRACE("length " + std::to_string(length));
        // The encoder's switch omits padding; the model's pads.
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base32Encode(in, false); }, bytes,
                                      ModelBase32(bytes, true)));
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base32Encode(in, true); }, bytes,
                                      ModelBase32(bytes, false)));
    }
}

TEST(ModelAgreement, Base64LenientDecoders) {
    std::mt19937 random(79u);
    for (std::size_t length : TestLengths()) {
        SCOPED_TRACE("length " + std::to_string(length));
        // Text built around each alphabet, so that the other variant's
        // characters turn up as foreign ones for the table in use.
        const std::string standardText = RandomLenientText(random, length, kStandard, "-_.:");
        const std::string urlText = RandomLenientText(random, length, kUrlSafe, "+/.:");
        for (const std::string& text : {standardText, urlText}) {
            const std::string viaStandard = ModelDecode(text, kStandard, 6);
            const std::string viaUrl = ModelDecode(text, kUrlSafe, 6);
            ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base64Decode(in); }, text,
                                          viaStandard));
            ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base64UrlDecode(in); }, text,
                                          viaUrl));
            const tessora::ByteSequence input = BytesOf(text);
            ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(input, tessora::Base64DecodeTable), viaStandard));
            ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(input, tessora::Base64UrlDecodeTable), viaUrl));
        }
    }
}

TEST(ModelAgreement, Base32LenientDecoder) {
    std::mt19937 random(80u);
    for (std::size_t length : TestLengths()) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string text = RandomLenientText(random, length, kBase32, "abcmxyz0189+/");
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base32Decode(in); }, text,
                                      ModelDecode(text, kBase32, 5)));
    }
}

// The generic Base64 layer with an alphabet of its caller's choosing: a
// shuffled one, with the decode table built from it at run time.
TEST(ModelAgreement, Base64GenericLayerWithShuffledAlphabet) {
    std::mt19937 random(81u);
    std::string order = kStandard;
    for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[random() % (i + 1)]);
    char alphabet[65] = {};
    std::copy(order.begin(), order.end(), alphabet);
    const tessora::DecodeTable table = tessora::DecodeTableFromAlphabet(alphabet);

    for (std::size_t length : TestLengths()) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string bytes = RandomBytes(random, length);
        for (bool pad : {false, true}) {
            const Text encoded = tessora::Base64EncodeWith(BytesOf(bytes), alphabet, pad);
            ASSERT_TRUE(TextEquals(encoded, ModelBase64(bytes, order, pad)));
            ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOfResult(encoded), table), bytes));
        }
        const std::string text = RandomLenientText(random, length, order, "-_.:");
        ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOf(text), table), ModelDecode(text, order, 6)));
    }
}

}  // namespace
