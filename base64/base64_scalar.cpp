// Scalar bulk kernels: a whole group per step, with the alphabet and table
// the codec passes. They serve every processor, any alphabet, and the vector
// kernels' blocks that hold "=".
#include <cstdint>

#include "base64/base64_kernels.h"
#include "common/decode_table.h"

namespace tessora {

namespace {

// A table entry as the decoders use it: the symbol, or 0 where the table
// holds none (its entry is -1), without a branch.
std::uint32_t ValueOrZero(const std::int32_t* symbolOf, unsigned char character) noexcept {
    const std::int32_t symbol = symbolOf[character];
    return static_cast<std::uint32_t>(symbol) & ~static_cast<std::uint32_t>(symbol >> 31);
}

}  // namespace

std::size_t Base64EncodeNone(const unsigned char*, std::size_t, char*, const Base64Symbols&) { return 0; }

std::size_t Base64DecodeNone(const unsigned char*, std::size_t, char*, std::size_t*, const Base64Symbols&) {
    return 0;
}

std::size_t Base64EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols) {
    const char* alphabet = symbols.alphabet;
    const std::size_t groups = length / 3;
    for (std::size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        out[0] = alphabet[bits >> 18];
        out[1] = alphabet[(bits >> 12) & 0x3F];
        out[2] = alphabet[(bits >> 6) & 0x3F];
        out[3] = alphabet[bits & 0x3F];
    }
    return groups * 3;
}

// In a group of four, the second, third and fourth characters complete the
// group's three bytes; an "=" there suppresses the byte it completes.
std::size_t Base64DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base64Symbols& symbols) {
    const std::int32_t* symbolOf = symbols.table->symbolOf;
    const std::size_t groups = length / 4;
    char* const start = out;
    for (std::size_t group = 0; group < groups; ++group, in += 4) {
        const std::uint32_t bits = (ValueOrZero(symbolOf, in[0]) << 18) | (ValueOrZero(symbolOf, in[1]) << 12) |
                                   (ValueOrZero(symbolOf, in[2]) << 6) | ValueOrZero(symbolOf, in[3]);
        const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8), static_cast<char>(bits)};
        if (in[1] != '=' && in[2] != '=' && in[3] != '=') {
            out[0] = bytes[0];
            out[1] = bytes[1];
            out[2] = bytes[2];
            out += 3;
        } else {
            for (int k = 0; k < 3; ++k) {
                if (in[k + 1] != '=') *out++ = bytes[k];
            }
        }
    }
    *written += static_cast<std::size_t>(out - start);
    return groups * 4;
}

}  // namespace tessora
