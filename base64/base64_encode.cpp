/*
 * Encodes in two stages into an output sized exactly beforehand: a bulk kernel converts whole
 * three-byte groups from the front, then the reference loop encodes the rest and adds any padding.
 */
#include "base64/base64.h"

#include <cstdint>

#include "base64/base64_dispatch.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/conversions.h"

namespace tessora {

bool Base64EncodedLength(std::size_t byteCount, bool pad, std::size_t& length) noexcept {
    const std::size_t groups = byteCount / 3;
    const std::size_t remainder = byteCount % 3;
    // Keeps groups * 4 plus a last group of up to 4 characters from wrapping.
    if (groups > (SIZE_MAX - 4) / 4) return false;
    length = groups * 4;
    // Five bytes give 4 + 4 characters padded, 4 + 3 unpadded.
    if (remainder != 0) length += pad ? 4 : remainder + 1;
    return true;
}

Text Base64EncodeWith(const ByteSequence& bytes, const char* alphabet, bool pad) noexcept {
    if (!bytes.IsValid()) return Text::OutOfMemory();
    std::size_t length = 0;
    if (!Base64EncodedLength(bytes.size(), pad, length)) return Text::OutOfMemory();
    Text output = Text::WithLength(length);
    if (!output.IsValid() || bytes.empty()) return output;

    const Base64Symbols symbols = SymbolsOfAlphabet(alphabet);
    const Base64Kernels& kernels = Base64KernelsFor(ActiveKernelSet(), symbols);
    const std::size_t consumed = kernels.encode(bytes.data(), bytes.size(), output.data(), symbols);
    // The kernel must stop at a multiple of 3, since the reference loop starts with an empty
    // accumulator; with 12 of 14 bytes consumed, output resumes at character 16.
    Base64EncodeReference(bytes.data() + consumed, bytes.size() - consumed, output.data() + consumed / 3 * 4, alphabet, pad);
    return output;
}

Text Base64Encode(const ByteSequence& bytes) noexcept { return Base64EncodeWith(bytes, kBase64Alphabet, true); }

Text Base64Encode(const Text& bytes) noexcept { return Base64Encode(BytesOfText(bytes)); }

Text Base64UrlEncode(const ByteSequence& bytes) noexcept { return Base64EncodeWith(bytes, kBase64UrlAlphabet, false); }

Text Base64UrlEncode(const Text& bytes) noexcept { return Base64UrlEncode(BytesOfText(bytes)); }

}  // namespace tessora
