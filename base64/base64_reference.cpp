// The scalar reference: the bit-accumulator algorithms exactly as they are
// defined. Every kernel must match them byte for byte.
#include "base64/base64_reference.h"

#include <cstdint>

namespace tessora {

// The algorithm itself: every byte shifts 8 bits into the accumulator, every
// 6 bits gathered become a symbol. Encodes `length` bytes that start at a
// group boundary, tail and padding included.
void Base64EncodeReference(const unsigned char* in, std::size_t length, char* out, const char* alphabet,
                     bool pad) noexcept {
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < length; ++i) {
        accumulator = (accumulator << 8) | in[i];
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            *out++ = alphabet[(accumulator >> bitCount) & 0x3F];
            accumulator &= ~(0x3Fu << bitCount);
        }
    }
    // The two or four bits left over become the high bits of a last symbol.
    const std::size_t remainder = length % 3;
    if (remainder == 1) {
        *out++ = alphabet[(accumulator << 4) & 0x3F];
        if (pad) {
            *out++ = '=';
            *out++ = '=';
        }
    } else if (remainder == 2) {
        *out++ = alphabet[(accumulator << 2) & 0x3F];
        if (pad) *out++ = '=';
    }
}


// The algorithm itself: every character shifts 6 bits into the accumulator
// (0 for a character the table does not hold), and every 8 bits gathered
// complete a byte, which is written unless "=" completed it. Decodes
// `length` characters that start at a group boundary; returns the bytes
// written.
std::size_t Base64DecodeReference(const unsigned char* in, std::size_t length, char* out,
                            const DecodeTable& table) noexcept {
    std::size_t written = 0;
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char character = in[i];
        accumulator = (accumulator << 6) | SymbolValueOrZero(table, character);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            if (character != '=') out[written++] = static_cast<char>((accumulator >> bitCount) & 0xFF);
            accumulator &= ~(0xFFu << bitCount);
        }
    }
    return written;
}

}  // namespace tessora
