#include "base32/base32.h"

#include <cstdint>

#include "common/conversions.h"

namespace tessora {

namespace {

// Indexed by the input length modulo 5.
constexpr std::size_t kTailCharacters[5] = {0, 2, 4, 5, 7};
constexpr std::uint32_t kTailShift[5] = {0, 2, 4, 1, 3};

}  // namespace

bool Base32EncodedLength(std::size_t byteCount, bool omitPadding, std::size_t& length) noexcept {
    const std::size_t groups = byteCount / 5;
    const std::size_t remainder = byteCount % 5;
    if (groups > (SIZE_MAX - 8) / 8) return false;
    length = groups * 8;
    if (remainder != 0) length += omitPadding ? kTailCharacters[remainder] : 8;
    return true;
}

Text Base32Encode(const ByteSequence& bytes, bool omitPadding) noexcept {
    if (!bytes.IsValid()) return Text::OutOfMemory();
    std::size_t length = 0;
    if (!Base32EncodedLength(bytes.size(), omitPadding, length)) return Text::OutOfMemory();
    Text output = Text::WithLength(length);
    if (!output.IsValid()) return output;

    char* out = output.data();
    const unsigned char* in = bytes.data();
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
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
    const std::size_t remainder = bytes.size() % 5;
    if (remainder != 0) {
        *out++ = kBase32Alphabet[accumulator << kTailShift[remainder]];
        if (!omitPadding) {
            for (std::size_t i = kTailCharacters[remainder]; i < 8; ++i) *out++ = '=';
        }
    }
    return output;
}

Text Base32Encode(const Text& bytes, bool omitPadding) noexcept {
    return Base32Encode(BytesOfText(bytes), omitPadding);
}

}  // namespace tessora
