// Scalar bulk kernels: a whole group per step. They serve every processor
// and the vector kernels' blocks that hold "=".
#include <cstdint>

#include "base32/base32_kernels.h"
#include "common/decode_table.h"

namespace tessora {

namespace {

// The character of a group of eight that completes each of its five bytes.
constexpr int kCompletingCharacter[5] = {1, 3, 4, 6, 7};

}  // namespace

// The result counts input bytes consumed, so 0 leaves the whole input unencoded.
std::size_t Base32EncodeNone(const unsigned char*, std::size_t, char*, const Base32Symbols&) { return 0; }

std::size_t Base32DecodeNone(const unsigned char*, std::size_t, char*, std::size_t*, const Base32Symbols&) {
    return 0;
}

// Takes whole groups only and returns the bytes consumed; up to four trailing bytes are left, and
// no padding is written.
std::size_t Base32EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base32Symbols& symbols) {
    const char* const alphabet = symbols.alphabet;
    const std::size_t groups = length / 5;
    for (std::size_t group = 0; group < groups; ++group, in += 5, out += 8) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 5; ++i) bits = (bits << 8) | in[i];
        // The 40 bits are cut from the top: shift 35 gives the first character, shift 0 the last.
        for (int i = 0; i < 8; ++i) out[i] = alphabet[(bits >> (35 - 5 * i)) & 0x1F];
    }
    return groups * 5;
}

// Adds to `*written` instead of setting it, so the count must be initialised before the call.
std::size_t Base32DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base32Symbols& symbols) {
    const DecodeTable& table = *symbols.table;
    const std::size_t groups = length / 8;
    char* const start = out;
    for (std::size_t group = 0; group < groups; ++group, in += 8) {
        std::uint64_t bits = 0;
        bool hasPad = false;
        for (int i = 0; i < 8; ++i) {
            // "=" still shifts in five bits, which keeps the later symbols in place.
            bits = (bits << 5) | SymbolValueOrZero(table, in[i]);
            hasPad |= in[i] == '=';
        }
        if (!hasPad) {
            for (int k = 0; k < 5; ++k) out[k] = static_cast<char>(bits >> (32 - 8 * k));
            out += 5;
        } else {
            for (int k = 0; k < 5; ++k) {
                // For "MY======", M is 12 and Y is 24, so byte 0 is 0x66; characters 3, 4, 6 and 7
                // are "=", which drops the other four bytes.
                if (in[kCompletingCharacter[k]] != '=') *out++ = static_cast<char>(bits >> (32 - 8 * k));
            }
        }
    }
    *written += static_cast<std::size_t>(out - start);
    return groups * 8;
}

}  // namespace tessora
