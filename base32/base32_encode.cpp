/*
 * Sizes the output exactly, lets the active kernel encode leading whole groups, then has the
 * reference encoder finish the rest, tail and padding included.
 */
#include "base32/base32.h"

#include <cstdint>

#include "base32/base32_dispatch.h"
#include "base32/base32_reference.h"
#include "common/conversions.h"

namespace tessora {

bool Base32EncodedLength(std::size_t byteCount, bool omitPadding, std::size_t& length) noexcept {
    const std::size_t groups = byteCount / 5;
    const std::size_t remainder = byteCount % 5;
    // Keeps groups * 8 at or below SIZE_MAX - 8, so the up to 8 characters of a partial group
    // cannot overflow the sum.
    if (groups > (SIZE_MAX - 8) / 8) return false;
    length = groups * 8;
    // A partial group of r bytes needs ceil(8r / 5) characters.
    if (remainder != 0) length += omitPadding ? (remainder * 8 + 4) / 5 : 8;
    return true;
}

Text Base32Encode(const ByteSequence& bytes, bool omitPadding) noexcept {
    if (!bytes.IsValid()) return Text::OutOfMemory();
    std::size_t length = 0;
    if (!Base32EncodedLength(bytes.size(), omitPadding, length)) return Text::OutOfMemory();
    Text output = Text::WithLength(length);
    if (!output.IsValid() || bytes.empty()) return output;

    const Base32Kernels& kernels = Base32KernelsFor(ActiveKernelSet());
    const std::size_t consumed = kernels.encode(bytes.data(), bytes.size(), output.data(), kBase32Symbols);
    // Needs `consumed` to be a multiple of 5: of 23 bytes with 20 consumed, the last 3 go to
    // offset 32 as 5 characters, plus three "=" unless padding is omitted.
    Base32EncodeReference(bytes.data() + consumed, bytes.size() - consumed, output.data() + consumed / 5 * 8, omitPadding);
    return output;
}

Text Base32Encode(const Text& bytes, bool omitPadding) noexcept {
    return Base32Encode(BytesOfText(bytes), omitPadding);
}

}  // namespace tessora
