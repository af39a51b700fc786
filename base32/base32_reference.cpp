// The scalar reference: the bit-accumulator algorithms exactly as they are
// defined. Every kernel must match them byte for byte.
#include "base32/base32_reference.h"

#include <cstdint>

#include "base32/base32.h"

namespace tessora {

namespace {

// Indexed by the input length modulo 5.
constexpr std::size_t kTailCharacters[5] = {0, 2, 4, 5, 7};
constexpr std::uint32_t kTailShift[5] = {0, 2, 4, 1, 3};

}  // namespace

// The algorithm itself: every byte shifts 8 bits into the accumulator, every
// 5 bits gathered become a character. Encodes `length` bytes that start at a
// group boundary, tail and padding included.
void Base32EncodeReference(const unsigned char* in, std::size_t length, char* out, bool omitPadding) noexcept {
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < length; ++i) {
        accumulator = (accumulator << 8) | in[i];
        bitCount += 8;
        while (bitCount >= 5) {
            bitCount -= 5;
            *out++ = kBase32Alphabet[accumulator >> bitCount];
            accumulator &= ~(0x1Fu << bitCount);
        }
    }
    // The bits left over become the high bits of a last character, and
    // padding fills the group up to eight characters.
    const std::size_t remainder = length % 5;
    if (remainder != 0) {
        *out++ = kBase32Alphabet[accumulator << kTailShift[remainder]];
        if (!omitPadding) {
            for (std::size_t i = kTailCharacters[remainder]; i < 8; ++i) *out++ = '=';
        }
    }
}


// The algorithm itself: every character shifts 5 bits into the accumulator
// (0 for a character the table does not hold), and every 8 bits gathered
// complete a byte, which is written unless "=" completed it. Decodes
// `length` characters that start at a group boundary; returns the bytes
// written.
std::size_t Base32DecodeReference(const unsigned char* in, std::size_t length, char* out) noexcept {
    std::size_t written = 0;
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char character = in[i];
        accumulator = (accumulator << 5) | SymbolValueOrZero(Base32DecodeTable, character);
        bitCount += 5;
        if (bitCount >= 8) {
            bitCount -= 8;
            if (character != '=') out[written++] = static_cast<char>(accumulator >> bitCount);
            accumulator &= ~(0xFFu << bitCount);
        }
    }
    return written;
}

}  // namespace tessora
