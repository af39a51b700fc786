#include "base64/base64.h"

#include <cstdint>

#include "common/conversions.h"

namespace tessora {

bool Base64EncodedLength(std::size_t byteCount, bool pad, std::size_t& length) noexcept {
    const std::size_t groups = byteCount / 3;
    const std::size_t remainder = byteCount % 3;
    if (groups > (SIZE_MAX - 4) / 4) return false;
    length = groups * 4;
    if (remainder != 0) length += pad ? 4 : remainder + 1;
    return true;
}

Text Base64EncodeWith(const ByteSequence& bytes, const char* alphabet, bool pad) noexcept {
    if (!bytes.IsValid()) return Text::OutOfMemory();
    std::size_t length = 0;
    if (!Base64EncodedLength(bytes.size(), pad, length)) return Text::OutOfMemory();
    Text output = Text::WithLength(length);
    if (!output.IsValid()) return output;

    char* out = output.data();
    const unsigned char* in = bytes.data();
    std::uint32_t accumulator = 0;
    std::uint32_t bitCount = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        accumulator = (accumulator << 8) | in[i];
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            *out++ = alphabet[(accumulator >> bitCount) & 0x3F];
            accumulator &= ~(0x3Fu << bitCount);
        }
    }
    // The two or four bits left over become the high bits of a last symbol.
    const std::size_t remainder = bytes.size() % 3;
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
    return output;
}

Text Base64Encode(const ByteSequence& bytes) noexcept { return Base64EncodeWith(bytes, kBase64Alphabet, true); }

Text Base64Encode(const Text& bytes) noexcept { return Base64Encode(BytesOfText(bytes)); }

Text Base64UrlEncode(const ByteSequence& bytes) noexcept { return Base64EncodeWith(bytes, kBase64UrlAlphabet, false); }

Text Base64UrlEncode(const Text& bytes) noexcept { return Base64UrlEncode(BytesOfText(bytes)); }

}  // namespace tessora
