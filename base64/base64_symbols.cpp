#include "base64/base64_symbols.h"

#include <cstring>

#include "base64/base64.h"
#include "common/kernel_dispatch.h"

namespace tessora {

namespace {

constexpr std::size_t kLettersAndDigits = 62;

// The library's own callers pass its tables themselves; only another table
// needs the 1 KiB comparison, which short inputs would otherwise pay for on
// every call.
bool SameTable(const DecodeTable& a, const DecodeTable& b) noexcept {
    return &a == &b || std::memcmp(a.symbolOf, b.symbolOf, sizeof a.symbolOf) == 0;
}

Base64Symbols StandardLetters(const char* alphabet, const DecodeTable* table) noexcept {
    return Base64Symbols{alphabet, table, alphabet[62], alphabet[63], true};
}

}  // namespace

Base64Symbols SymbolsOfAlphabet(const char* alphabet) noexcept {
    if (std::memcmp(alphabet, kBase64Alphabet, kLettersAndDigits) == 0) return StandardLetters(alphabet, nullptr);
    return Base64Symbols{alphabet, nullptr, alphabet[62], alphabet[63], false};
}

Base64Symbols SymbolsOfTable(const DecodeTable& table) noexcept {
    if (SameTable(table, Base64DecodeTable)) return StandardLetters(kBase64Alphabet, &table);
    if (SameTable(table, Base64UrlDecodeTable)) return StandardLetters(kBase64UrlAlphabet, &table);
    return Base64Symbols{nullptr, &table, 0, 0, false};
}

Base64EncodeKernel EncodeKernelFor(const Base64Symbols& symbols) noexcept {
    const Base64EncodeKernel kernel = ActiveKernelSet().base64Encode;
    if (symbols.standardLetters || kernel == Base64EncodeNone) return kernel;
    return Base64EncodeScalar;
}

Base64DecodeKernel DecodeKernelFor(const Base64Symbols& symbols) noexcept {
    const Base64DecodeKernel kernel = ActiveKernelSet().base64Decode;
    if (symbols.standardLetters || kernel == Base64DecodeNone) return kernel;
    return Base64DecodeScalar;
}

}  // namespace tessora
