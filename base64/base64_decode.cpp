#include "base64/base64.h"

#include <cstdint>

#include "common/conversions.h"

namespace tessora {

Text Base64DecodeWith(const ByteSequence& text, const DecodeTable& table) noexcept {
    if (!text.IsValid()) return Text::OutOfMemory();
    // Every four characters complete three bytes; a partial group of two or
    // three completes one or two. Bytes completed by "=" are not written, so
    // this is the most the output can hold.
    const std::size_t capacity = text.size() / 4 * 3 + text.size() % 4 * 3 / 4;
    Text output = Text::WithLength(capacity);
    if (!output.IsValid()) return output;

    char* out = output.data();
    std::size_t written = 0;
    const unsigned char* in = text.data();
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char character = in[i];
        accumulator = (accumulator << 6) | SymbolValueOrZero(table, character);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            if (character != '=') out[written++] = static_cast<char>((accumulator >> bitCount) & 0xFF);
            accumulator &= ~(0xFFu << bitCount);
        }
    }
    output.Shorten(written);
    return output;
}

Text Base64Decode(const ByteSequence& text) noexcept { return Base64DecodeWith(text, Base64DecodeTable); }

Text Base64Decode(const Text& text) noexcept { return Base64Decode(BytesOfText(text)); }

Text Base64UrlDecode(const ByteSequence& text) noexcept { return Base64DecodeWith(text, Base64UrlDecodeTable); }

Text Base64UrlDecode(const Text& text) noexcept { return Base64UrlDecode(BytesOfText(text)); }

}  // namespace tessora
