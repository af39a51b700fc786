// Hostile input for a bulk kernel set, through the codec operations on the
// set the program runs on (ctest runs it once for every set, see
// support/kernel_environment.cpp), compared byte for byte with the reference
// set: every byte
// value at every position of texts that span one to several vector blocks,
// long runs of "=", text with no alphabet character at all, and input that
// stops inside a group at every remainder. Random text rarely hits these:
// a block that is all padding, a lone 0xFF where a kernel expects a symbol,
// a partial group right behind a full block.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base64/base64.h"
#include "codecs/codec_test_support.h"
#include "common/kernel_sets.h"

namespace tessora {
namespace {

using tessora_test::BytesOf;
using tessora_test::Escaped;
using tessora_test::StringOf;

struct Codec {
    const char* name;
    Text (*convert)(const ByteSequence&);
    // A decoder's symbols, in table order; null for an encoder.
    const char* alphabet;
    // Input lengths that fill one, two or more blocks of the vector kernels
    // and stop at or just past a block's end.
    std::vector<std::size_t> blockLengths;
};

// 128 and 192 reach the AVX-512 Base64 decoder's block loops, which a text
// shorter than two blocks never enters.
const std::vector<std::size_t> kDecodeBlockLengths = {16, 32, 64, 96, 128, 192};
// The vector encoders step by 12 to 48 bytes (Base64) and 10 to 80 bytes
// (Base32), with loads that reach a few bytes past the groups they convert:
// lengths where one more step, or one more wide step, just fits. 64 and 208
// are the AVX-512 Base64 encoder's first full load of 64 bytes and its
// first round of four blocks.
const std::vector<std::size_t> kEncodeBlockLengths = {12, 20, 24, 46, 52, 64, 80, 96, 208};

const Codec kCodecs[] = {
    {"Base64Decode", [](const ByteSequence& text) { return Base64Decode(text); }, kBase64Alphabet,
     kDecodeBlockLengths},
    {"Base64UrlDecode", [](const ByteSequence& text) { return Base64UrlDecode(text); }, kBase64UrlAlphabet,
     kDecodeBlockLengths},
    {"Base32Decode", [](const ByteSequence& text) { return Base32Decode(text); }, kBase32Alphabet,
     kDecodeBlockLengths},
    {"Base64Encode", [](const ByteSequence& bytes) { return Base64Encode(bytes); }, nullptr, kEncodeBlockLengths},
    {"Base64UrlEncode", [](const ByteSequence& bytes) { return Base64UrlEncode(bytes); }, nullptr, kEncodeBlockLengths},
    {"Base32Encode, padded", [](const ByteSequence& bytes) { return Base32Encode(bytes, false); }, nullptr,
     kEncodeBlockLengths},
    {"Base32Encode, unpadded", [](const ByteSequence& bytes) { return Base32Encode(bytes, true); }, nullptr,
     kEncodeBlockLengths},
};

bool IsDecoder(const Codec& codec) { return codec.alphabet != nullptr; }

std::vector<const Codec*> Decoders() {
    std::vector<const Codec*> decoders;
    for (const Codec& codec : kCodecs) {
        if (IsDecoder(codec)) decoders.push_back(&codec);
    }
    return decoders;
}

// Valid input of `length`: for a decoder its alphabet in a stride that puts
// different symbols side by side, for an encoder bytes that run through
// every value.
std::string Ordinary(const Codec& codec, std::size_t length) {
    std::string input(length, '\0');
    if (IsDecoder(codec)) {
        const std::string alphabet = codec.alphabet;
        for (std::size_t i = 0; i < length; ++i) input[i] = alphabet[(i * 7 + 3) % alphabet.size()];
    } else {
        for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return input;
}

// Every bit set: a decoder's last symbol, which leaves bits over in a
// partial group, or bytes of 0xFF, which show any sign extension.
std::string AllOnes(const Codec& codec, std::size_t length) {
    if (!IsDecoder(codec)) return std::string(length, '\xFF');
    const std::string alphabet = codec.alphabet;
    return std::string(length, alphabet.back());
}

// Each byte of `bytes` in turn, `length` of them.
std::string Cycled(const std::string& bytes, std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = bytes[i % bytes.size()];
    return text;
}

std::string Range(unsigned first, unsigned last) {
    std::string bytes;
    for (unsigned value = first; value <= last; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Every byte value that a decoder neither maps to a symbol nor takes as
// padding.
std::string OutsideTheAlphabet(const Codec& decoder) {
    const std::string alphabet = decoder.alphabet;
    std::string bytes;
    for (unsigned value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        if (c != '=' && alphabet.find(c) == std::string::npos) bytes.push_back(c);
    }
    return bytes;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RunsBulkKernels(ActiveKernelSet())) << "the reference set is what the others are compared with";
    }

    // Stops at the first difference: one input says more than a thousand
    // that fail for the same reason. The whole batch runs on the reference
    // set first, then on the set under test.
    void ExpectSameAsReference(const Codec& codec, const std::vector<std::string>& inputs) {
        const KernelSet tested = ActiveKernelSet();
        const char* const setName = KernelSetName(tested);
        ASSERT_TRUE(PinKernelSet(KernelSet::kReference));
        std::vector<Text> expected;
        for (const std::string& input : inputs) expected.push_back(codec.convert(BytesOf(input)));
        ASSERT_TRUE(PinKernelSet(tested));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const Text actual = codec.convert(BytesOf(inputs[i]));
            ASSERT_TRUE(expected[i].IsValid() && actual.IsValid()) << codec.name << " ran out of memory";
            if (StringOf(actual) != StringOf(expected[i]) || actual.Terminated()[actual.size()] != '\0') {
                ADD_FAILURE() << codec.name << " with the " << setName << " kernels differs from the reference for "
                              << Escaped(inputs[i]) << "\n  reference: " << Escaped(StringOf(expected[i])) << "\n  "
                              << setName << ": " << Escaped(StringOf(actual));
                return;
            }
        }
    }
};

TEST_F(HostileInput, EveryByteAtEveryPosition) {
    for (const Codec& codec : kCodecs) {
        for (std::size_t length : codec.blockLengths) {
            const std::string ordinary = Ordinary(codec, length);
            std::vector<std::string> inputs;
            for (std::size_t position = 0; position < length; ++position) {
                for (unsigned value = 0; value < 256; ++value) {
                    inputs.push_back(ordinary);
                    inputs.back()[position] = static_cast<char>(value);
                }
            }
            SCOPED_TRACE(std::to_string(length) + " long");
            ExpectSameAsReference(codec, inputs);
        }
    }
}

TEST_F(HostileInput, RunsOfPadding) {
    constexpr std::size_t kLongestRun = 320;
    // Text before a run ends at every remainder of both codecs' groups, or
    // after a whole block; text after it starts a new group or a block.
    const std::size_t kBefore[] = {0, 1, 2, 3, 5, 6, 7, 8, 31, 64};
    const std::size_t kAfter[] = {0, 1, 4, 8, 64};
    for (const Codec* decoder : Decoders()) {
        std::vector<std::string> inputs;
        for (std::size_t run = 1; run <= kLongestRun; ++run) {
            for (std::size_t before : kBefore) {
                for (std::size_t after : kAfter) {
                    inputs.push_back(Ordinary(*decoder, before) + std::string(run, '=') + Ordinary(*decoder, after));
                }
            }
        }
        // Padding scattered through whole blocks: every k-th character.
        for (std::size_t k = 1; k <= 9; ++k) {
            std::string text = Ordinary(*decoder, 200);
            for (std::size_t i = k - 1; i < text.size(); i += k) text[i] = '=';
            inputs.push_back(text);
        }
        ExpectSameAsReference(*decoder, inputs);
    }
}

TEST_F(HostileInput, TextWithoutAlphabetCharacters) {
    constexpr std::size_t kLongest = 200;
    for (const Codec* decoder : Decoders()) {
        const struct {
            const char* name;
            std::string bytes;
        } kKinds[] = {
            {"bytes of 0x80 and above", Range(0x80, 0xFF)},
            {"white space", " \t\n\r\v\f"},
            {"control bytes", Range(0x00, 0x1F) + "\x7F"},
            {"everything outside the alphabet", OutsideTheAlphabet(*decoder)},
        };
        for (const auto& kind : kKinds) {
            std::vector<std::string> inputs;
            for (std::size_t length = 1; length <= kLongest; ++length) inputs.push_back(Cycled(kind.bytes, length));
            SCOPED_TRACE(kind.name);
            ExpectSameAsReference(*decoder, inputs);
        }
    }
}

TEST_F(HostileInput, InputEndingInsideAGroup) {
    // Every remainder of every group, behind zero to several whole blocks.
    constexpr std::size_t kLongest = 200;
    for (const Codec& codec : kCodecs) {
        std::vector<std::string> inputs;
        for (std::size_t length = 0; length <= kLongest; ++length) {
            inputs.push_back(Ordinary(codec, length));
            inputs.push_back(AllOnes(codec, length));
            if (IsDecoder(codec) && length != 0) inputs.push_back(Ordinary(codec, length - 1) + "=");
        }
        ExpectSameAsReference(codec, inputs);
    }
}

}  // namespace
}  // namespace tessora
