// Random inputs for the tests: bytes for the encoders, and text for the
// lenient decoders that mixes alphabet characters with "=" and characters
// outside the alphabet in a chosen proportion.
//
// Everything is drawn from the engine's raw output, never through the
// distributions of <random>: mt19937's output is fixed by the standard, the
// distributions' results are each library's own, so a seed gives the same
// inputs in the Linux and the MinGW builds.
#ifndef TESSORA_TESTS_SUPPORT_RANDOM_TEXT_H
#define TESSORA_TESTS_SUPPORT_RANDOM_TEXT_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace tessora_test {

struct TextMix {
    const char* name;
    double padShare;      // "="
    double foreignShare;  // white space, zero bytes, 0x80..0xFF, other punctuation
};

inline void FillRandomBytes(std::mt19937& random, unsigned char* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(random() & 0xFF);
}

// A character that some alphabet lacks: white space and line breaks, a zero
// byte, control characters, letters, digits and punctuation outside one
// alphabet or another (the other Base64 variant's "-_" or "+/", lower case
// and "0189" for Base32), and in one draw of four any byte of 0x80 and above.
inline unsigned char RandomForeignCharacter(std::mt19937& random) {
    static const unsigned char kOthers[] = {' ', '\n', '\r', '\t', 0x00, 0x01, 0x7F, '-', '_', '+', '/', '.',
                                            ':', 'a', 'm', 'z', '0', '1', '8', '9'};
    const auto pick = static_cast<std::uint32_t>(random());
    if (pick % 4 == 0) return static_cast<unsigned char>(0x80 | (pick >> 8 & 0x7F));
    return kOthers[(pick >> 8) % sizeof kOthers];
}

inline void FillRandomText(std::mt19937& random, const std::string& alphabet, const TextMix& mix, unsigned char* out,
                           std::size_t length) {
    // The shares as fractions of the engine's 2^32 outputs. A real-valued
    // draw would cost a long double logarithm each in clang's builds, far
    // more than the kernels spend on the character it picks.
    constexpr double kOutputs = 4294967296.0;
    const auto padBelow = static_cast<std::uint64_t>(mix.padShare * kOutputs);
    const auto foreignBelow = static_cast<std::uint64_t>((mix.padShare + mix.foreignShare) * kOutputs);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t pick = random();
        if (pick < padBelow) {
            out[i] = '=';
        } else if (pick < foreignBelow) {
            out[i] = RandomForeignCharacter(random);
        } else {
            out[i] = static_cast<unsigned char>(alphabet[random() % alphabet.size()]);
        }
    }
}

// The same as strings, zero bytes included.
inline std::string RandomBytes(std::mt19937& random, std::size_t length) {
    std::string bytes(length, '\0');
    if (length != 0) FillRandomBytes(random, reinterpret_cast<unsigned char*>(&bytes[0]), length);
    return bytes;
}

inline std::string RandomText(std::mt19937& random, const std::string& alphabet, const TextMix& mix,
                              std::size_t length) {
    std::string text(length, '\0');
    if (length != 0) FillRandomText(random, alphabet, mix, reinterpret_cast<unsigned char*>(&text[0]), length);
    return text;
}

}  // namespace tessora_test

#endif
