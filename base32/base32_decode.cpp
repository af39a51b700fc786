#include "base32/base32.h"

#include <cstdint>

#include "common/conversions.h"

namespace tessora {

Text Base32Decode(const ByteSequence& text) noexcept {
    if (!text.IsValid()) return Text::OutOfMemory();
    // Every eight characters complete five bytes; a partial group of m
    // characters completes 5m/8. Bytes completed by "=" are not written, so
    // this is the most the output can hold.
    const std::size_t capacity = text.size() / 8 * 5 + text.size() % 8 * 5 / 8;
    Text output = Text::WithLength(capacity);
    if (!output.IsValid()) return output;

    char* out = output.data();
    std::size_t written = 0;
    const unsigned char* in = text.data();
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char character = in[i];
        accumulator = (accumulator << 5) | SymbolValueOrZero(Base32DecodeTable, character);
        bitCount += 5;
        if (bitCount >= 8) {
            bitCount -= 8;
            if (character != '=') out[written++] = static_cast<char>(accumulator >> bitCount);
            accumulator &= ~(0xFFu << bitCount);
        }
    }
    output.Shorten(written);
    return output;
}

Text Base32Decode(const Text& text) noexcept { return Base32Decode(BytesOfText(text)); }

}  // namespace tessora
