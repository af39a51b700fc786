// Random data, fixed seeds. Two kinds of checks:
//  - decoding what an encoder wrote gives back the bytes, for every codec and
//    padding setting;
//  - the encoders and the lenient decoders agree with a small model written
//    apart from the library in a different style: the data as one string of
//    '0'/'1' bits, cut into symbols or bytes by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base64/base64.h"
#include "codecs/codec_test_support.h"
#include "common/decode_table.h"
#include "support/bit_string_model.h"
#include "support/random_text.h"

namespace {

using tessora::Text;
using tessora_test::RandomBytes;
using tessora_test::RandomText;
using tessora_test::TextMix;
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

// Text for the lenient decoders: mostly alphabet characters, with "=",
// white space, line breaks, zero bytes, bytes of 0x80 and above and other
// characters outside the alphabet (the other Base64 variant's included)
// mixed in, so that "=" and foreign characters land in every position of a
// group.
const TextMix kLenient = {"lenient", 0.15, 0.30};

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
    EXPECT_EQ(tessora_model::Base64("foob", kStandard, true), "Zm9vYg==");
    EXPECT_EQ(tessora_model::Base64("fooba", kUrlSafe, false), "Zm9vYmE");
    EXPECT_EQ(tessora_model::Base32("foob", true), "MZXW6YQ=");
    EXPECT_EQ(tessora_model::Base32("foobar", false), "MZXW6YTBOI");
    EXPECT_EQ(tessora_model::Decode("Z=g=", kStandard, 6), std::string(1, '\x08'));
    EXPECT_EQ(tessora_model::Decode("MY==MY", kBase32, 5), std::string("\x66\x06"));
    EXPECT_EQ(tessora_model::Decode("MZ======", kBase32, 5), "f");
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
                                      tessora_model::Base64(bytes, kStandard, true)));
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base64UrlEncode(in); }, bytes,
                                      tessora_model::Base64(bytes, kUrlSafe, false)));
        for (bool pad : {false, true}) {
            ASSERT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf(bytes), tessora::kBase64Alphabet, pad),
                                   tessora_model::Base64(bytes, kStandard, pad)));
            ASSERT_TRUE(TextEquals(tessora::Base64EncodeWith(BytesOf(bytes), tessora::kBase64UrlAlphabet, pad),
                                   tessora_model::Base64(bytes, kUrlSafe, pad)));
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
                                      tessora_model::Base32(bytes, true)));
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base32Encode(in, true); }, bytes,
                                      tessora_model::Base32(bytes, false)));
    }
}

TEST(ModelAgreement, Base64LenientDecoders) {
    std::mt19937 random(79u);
    for (std::size_t length : TestLengths()) {
        SCOPED_TRACE("length " + std::to_string(length));
        // Text built around each alphabet: read with the other table, its
        // "+/" or "-_" are foreign characters too.
        const std::string standardText = RandomText(random, kStandard, kLenient, length);
        const std::string urlText = RandomText(random, kUrlSafe, kLenient, length);
        for (const std::string& text : {standardText, urlText}) {
            const std::string viaStandard = tessora_model::Decode(text, kStandard, 6);
            const std::string viaUrl = tessora_model::Decode(text, kUrlSafe, 6);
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
        const std::string text = RandomText(random, kBase32, kLenient, length);
        ASSERT_TRUE(BothOverloadsGive([](const auto& in) { return tessora::Base32Decode(in); }, text,
                                      tessora_model::Decode(text, kBase32, 5)));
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
            ASSERT_TRUE(TextEquals(encoded, tessora_model::Base64(bytes, order, pad)));
            ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOfResult(encoded), table), bytes));
        }
        const std::string text = RandomText(random, order, kLenient, length);
        ASSERT_TRUE(TextEquals(tessora::Base64DecodeWith(BytesOf(text), table), tessora_model::Decode(text, order, 6)));
    }
}

}  // namespace
