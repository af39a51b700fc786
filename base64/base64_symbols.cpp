#include "base64/base64_symbols.h"

#include <cstring>

#include "base64/base64.h"

namespace tessora {

namespace {

constexpr std::size_t kLettersAndDigits = 62;

bool SameTable(const DecodeTable& a, const DecodeTable& b) noexcept {
    return std::memcmp(a.symbolOf, b.symbolOf, sizeof a.symbolOf) == 0;
}

}  // namespace

// The library's own callers pass its alphabets and tables themselves, which
// find their descriptions ready; only another one is compared and described,
// which short inputs would otherwise pay for on every call.
Base64Symbols SymbolsOfAlphabet(const char* alphabet) noexcept {
    if (alphabet == kBase64Alphabet) return kBase64Symbols;
    if (alphabet == kBase64UrlAlphabet) return kBase64UrlSymbols;
    if (std::memcmp(alphabet, kBase64Alphabet, kLettersAndDigits) == 0) return SymbolsOfStandardLetters(alphabet, nullptr);
    return Base64Symbols{alphabet, nullptr, alphabet[62], alphabet[63], false, {}};
}

Base64Symbols SymbolsOfTable(const DecodeTable& table) noexcept {
    if (&table == &Base64DecodeTable) return kBase64Symbols;
    if (&table == &Base64UrlDecodeTable) return kBase64UrlSymbols;
    if (SameTable(table, Base64DecodeTable)) return SymbolsOfStandardLetters(kBase64Alphabet, &table);
    if (SameTable(table, Base64UrlDecodeTable)) return SymbolsOfStandardLetters(kBase64UrlAlphabet, &table);
    return Base64Symbols{nullptr, &table, 0, 0, false, {}};
}

}  // namespace tessora
