// Random inputs for the kernel tests: bytes for the encoders, and text for
// the decoders that mixes alphabet characters with "=", white space, zero
// bytes and bytes of 0x80 and above in a chosen proportion.
#ifndef TESSORA_TESTS_RANDOM_TEXT_H
#define TESSORA_TESTS_RANDOM_TEXT_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace tessora_test {

struct TextMix {
    const char* name;
    double padShare;     // "="
    double foreignShare;  // white space, zero bytes, 0x80..0xFF, other punctuation
};

inline void FillRandomBytes(std::mt19937& random, unsigned char* out, std::size_t length) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(byte(random));
}

inline void FillRandomText(std::mt19937& random, const std::string& alphabet, const TextMix& mix, unsigned char* out,
                           std::size_t length) {
    static const unsigned char kForeign[] = {' ', '\n', '\r', '\t', 0x00, 0x80, 0xBF, 0xC3, 0xFF, '-', '_', '+',
                                             '/', '.', 'a', '1', '8', '9', 0x7F, 0x01};
    // The shares as fractions of the engine's 2^32 outputs. A real-valued
    // draw would cost a long double logarithm each in clang's builds, far
    // more than the kernels spend on the character it picks.
    constexpr double kOutputs = 4294967296.0;
    const auto padBelow = static_cast<std::uint64_t>(mix.padShare * kOutputs);
    const auto foreignBelow = static_cast<std::uint64_t>((mix.padShare + mix.foreignShare) * kOutputs);
    std::uniform_int_distribution<std::size_t> symbol(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> foreign(0, sizeof kForeign - 1);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t pick = random();
        if (pick < padBelow) {
            out[i] = '=';
        } else if (pick < foreignBelow) {
            out[i] = kForeign[foreign(random)];
        } else {
            out[i] = static_cast<unsigned char>(alphabet[symbol(random)]);
        }
    }
}

}  // namespace tessora_test

#endif
