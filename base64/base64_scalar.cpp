// Scalar bulk kernels: a whole group per step, with the alphabet and table
// the codec passes. They serve every processor, any alphabet, and the vector
// kernels' blocks that hold "=".
#include <cstdint>
#include <cstring>

#include "base64/base64_kernels.h"
#include "base64/base64_scalar_tables.h"
#include "common/decode_table.h"

namespace tessora {

namespace {

// The codec has already compared the alphabet or table with the library's
// own; the two characters after "A-Za-z0-9" tell which one it is.
bool Is(const Base64Symbols& symbols, char value62, char value63) noexcept {
    return symbols.standardLetters && symbols.value62 == value62 && symbols.value63 == value63;
}

const Base64CharacterPairs* PairsFor(const Base64Symbols& symbols) noexcept {
    if (Is(symbols, '+', '/')) return &kBase64Pairs;
    if (Is(symbols, '-', '_')) return &kBase64UrlPairs;
    return nullptr;
}

// A table is marked standardLetters only when it is one of the library's two.
const Base64PlacedSymbols* PlacedSymbolsFor(const Base64Symbols& symbols) noexcept {
    if (Is(symbols, '+', '/')) return &kBase64Placed;
    if (Is(symbols, '-', '_')) return &kBase64UrlPlaced;
    return nullptr;
}

std::uint32_t GroupBits(const Base64PlacedSymbols& placed, const unsigned char* in) noexcept {
    return placed.placed[0][in[0]] | placed.placed[1][in[1]] | placed.placed[2][in[2]] | placed.placed[3][in[3]];
}

std::uint32_t GroupBits(const DecodeTable& table, const unsigned char* in) noexcept {
    return (SymbolValueOrZero(table, in[0]) << 18) | (SymbolValueOrZero(table, in[1]) << 12) |
           (SymbolValueOrZero(table, in[2]) << 6) | SymbolValueOrZero(table, in[3]);
}

std::uint32_t BytesOfGroup(const unsigned char* in) noexcept {
    return (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
}

// In a group of four, the second, third and fourth characters complete the
// group's three bytes; an "=" there suppresses the byte it completes.
template <typename Lookup>
std::size_t DecodeGroups(const Lookup& lookup, const unsigned char* in, std::size_t groups, char* out) noexcept {
    char* const start = out;
    for (std::size_t group = 0; group < groups; ++group, in += 4) {
        const std::uint32_t bits = GroupBits(lookup, in);
        const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8), static_cast<char>(bits)};
        if (in[1] != '=' && in[2] != '=' && in[3] != '=') {
            std::memcpy(out, bytes, 3);
            out += 3;
        } else {
            for (int k = 0; k < 3; ++k) {
                if (in[k + 1] != '=') *out++ = bytes[k];
            }
        }
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace

std::size_t Base64EncodeNone(const unsigned char*, std::size_t, char*, const Base64Symbols&) { return 0; }

std::size_t Base64DecodeNone(const unsigned char*, std::size_t, char*, std::size_t*, const Base64Symbols&) {
    return 0;
}

std::size_t Base64EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols) {
    const std::size_t groups = length / 3;
    if (const Base64CharacterPairs* pairs = PairsFor(symbols)) {
        for (std::size_t group = 0; group < groups; ++group, in += 3, out += 4) {
            const std::uint32_t bits = BytesOfGroup(in);
            std::memcpy(out, pairs->pair[bits >> 12], 2);
            std::memcpy(out + 2, pairs->pair[bits & 0xFFF], 2);
        }
        return groups * 3;
    }
    const char* alphabet = symbols.alphabet;
    for (std::size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const std::uint32_t bits = BytesOfGroup(in);
        out[0] = alphabet[bits >> 18];
        out[1] = alphabet[(bits >> 12) & 0x3F];
        out[2] = alphabet[(bits >> 6) & 0x3F];
        out[3] = alphabet[bits & 0x3F];
    }
    return groups * 3;
}

std::size_t Base64DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base64Symbols& symbols) {
    const std::size_t groups = length / 4;
    if (const Base64PlacedSymbols* placed = PlacedSymbolsFor(symbols)) {
        *written += DecodeGroups(*placed, in, groups, out);
    } else {
        *written += DecodeGroups(*symbols.table, in, groups, out);
    }
    return groups * 4;
}

}  // namespace tessora
