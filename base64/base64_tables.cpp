// The Base64 alphabets and everything derived from them, built at compile
// time, so that the library's tables are constant-initialised and loading
// can never fail.
#include "base64/base64.h"
#include "base64/base64_scalar_tables.h"
#include "base64/base64_symbols.h"

namespace tessora {

// SymbolsOfAlphabet recognises this array by its address before it compares any characters; the
// 65th element is the terminating null.
constexpr char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64UrlAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr DecodeTable Base64DecodeTable = DecodeTableFromAlphabet(kBase64Alphabet);
constexpr DecodeTable Base64UrlDecodeTable = DecodeTableFromAlphabet(kBase64UrlAlphabet);

// Takes the table derived from the same alphabet, as SymbolsOfStandardLetters needs an exact
// inverse. "+" (0x2B) and "-" (0x2D) both sit in row 2, so both descriptions come out decodable.
constexpr Base64Symbols kBase64Symbols = SymbolsOfStandardLetters(kBase64Alphabet, &Base64DecodeTable);
constexpr Base64Symbols kBase64UrlSymbols = SymbolsOfStandardLetters(kBase64UrlAlphabet, &Base64UrlDecodeTable);

namespace {

// Indexed by 12 bits, two symbols at once: the upper six choose the first character, the lower six
// the second. 66 is 1 * 64 + 2 and gives "BC".
constexpr Base64CharacterPairs PairsOf(const char (&alphabet)[65]) {
    Base64CharacterPairs pairs{};
    for (int value = 0; value < 4096; ++value) {
        pairs.pair[value][0] = alphabet[value >> 6];
        pairs.pair[value][1] = alphabet[value & 0x3F];
    }
    return pairs;
}

// Shifts each value to its place in a 24-bit group, by 18, 12, 6 or 0, so four lookups combine
// with OR: "QUJD" (16, 20, 9, 3) gives 0x414243, the bytes of "ABC".
constexpr Base64PlacedSymbols PlacedSymbolsOf(const DecodeTable& table) {
    Base64PlacedSymbols placed{};
    for (int position = 0; position < 4; ++position) {
        for (int character = 0; character < 256; ++character) {
            placed.placed[position][character] = SymbolValueOrZero(table, static_cast<unsigned char>(character))
                                                 << (18 - 6 * position);
        }
    }
    return placed;
}

}  // namespace

constexpr Base64CharacterPairs kBase64Pairs = PairsOf(kBase64Alphabet);
constexpr Base64CharacterPairs kBase64UrlPairs = PairsOf(kBase64UrlAlphabet);
constexpr Base64PlacedSymbols kBase64Placed = PlacedSymbolsOf(Base64DecodeTable);
constexpr Base64PlacedSymbols kBase64UrlPlaced = PlacedSymbolsOf(Base64UrlDecodeTable);

}  // namespace tessora
