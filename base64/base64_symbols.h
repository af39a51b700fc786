// Describes an alphabet or a decode table to the bulk kernels. The
// library's two alphabets are described once, at compile time; another
// alphabet is described when a call brings it.
#ifndef TESSORA_BASE64_BASE64_SYMBOLS_H
#define TESSORA_BASE64_BASE64_SYMBOLS_H

#include "base64/base64_kernels.h"
#include "common/decode_table.h"

namespace tessora {

// Of the standard and the URL-safe alphabet, with their tables.
extern const Base64Symbols kBase64Symbols;
extern const Base64Symbols kBase64UrlSymbols;

Base64Symbols SymbolsOfAlphabet(const char* alphabet) noexcept;
Base64Symbols SymbolsOfTable(const DecodeTable& table) noexcept;

// The vector kernels' lookups for an alphabet that starts with "A-Za-z0-9"
// and ends with the two specials.
constexpr Base64VectorTables VectorTablesOf(char special62, char special63) {
    const unsigned value62 = static_cast<unsigned char>(special62);
    const unsigned value63 = static_cast<unsigned char>(special63);
    // Classes: 1 for "0".."9" (high nibble 3, low 0..9), 2 for "A".."O" and
    // "a".."o" (4 and 6, low 1..15), 4 for "P".."Z" and "p".."z" (5 and 7,
    // low 0..10); 8 for the 62nd character and 16 for the 63rd, in their
    // rows; 0x80 for "=" (3, 13).
    Base64VectorTables tables{
        {'A', 'a' - 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 2 | 4,
         2, 2, 0x80 | 2, 2, 2},
        {0, 0, 0, 0x80 | 1, 2, 4, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        false,
        {},
        value62 < 0x80 && value63 < 0x80};
    for (int range = 2; range < 12; ++range) tables.encodeOffsets[range] = static_cast<unsigned char>('0' - 52);
    tables.encodeOffsets[12] = static_cast<unsigned char>(value62 - 62u);
    tables.encodeOffsets[13] = static_cast<unsigned char>(value63 - 63u);
    tables.decodeOffsets[3] = static_cast<unsigned char>(52 - '0');
    tables.decodeOffsets[4] = tables.decodeOffsets[5] = static_cast<unsigned char>(-'A');
    tables.decodeOffsets[6] = tables.decodeOffsets[7] = static_cast<unsigned char>(26 - 'a');

    // In alphabet order, so that a character the alphabet holds twice gets
    // its later position, as in DecodeTableFromAlphabet.
    for (unsigned value = 0; value < 26; ++value) {
        tables.decodeValues['A' + value] = static_cast<unsigned char>(value);
        tables.decodeValues['a' + value] = static_cast<unsigned char>(26 + value);
    }
    for (unsigned value = 0; value < 10; ++value) {
        tables.decodeValues['0' + value] = static_cast<unsigned char>(52 + value);
    }
    if (value62 < 0x80) tables.decodeValues[value62] = 62;
    if (value63 < 0x80) tables.decodeValues[value63] = 63;

    // The 63rd character is moved to row 0, which holds no symbol, so that
    // it gets an offset of its own; the 62nd must have a row without letters
    // or digits, 1 or 2, to itself.
    const unsigned row62 = value62 >> 4;
    const unsigned row63 = value63 >> 4;
    const bool letterOrDigit63 = (value63 >= '0' && value63 <= '9') || (value63 >= 'A' && value63 <= 'Z') ||
                                 (value63 >= 'a' && value63 <= 'z');
    tables.decodable = (row62 == 1 || row62 == 2) && value63 < 0x80 && !letterOrDigit63 && value62 != value63;
    if (tables.decodable) {
        tables.decodeLowClasses[value62 & 0x0F] |= 8;
        tables.decodeLowClasses[value63 & 0x0F] |= 16;
        tables.decodeHighClasses[row62] |= 8;
        tables.decodeHighClasses[row63] |= 16;
        tables.decodeOffsets[row62] = static_cast<unsigned char>(62u - value62);
        tables.decodeOffsets[0] = static_cast<unsigned char>(63u - value63);
    }
    return tables;
}

// An alphabet whose first 62 characters are "A-Za-z0-9"; `table`, if not
// null, must be exactly its inverse.
constexpr Base64Symbols SymbolsOfStandardLetters(const char* alphabet, const DecodeTable* table) {
    return Base64Symbols{alphabet, table, alphabet[62], alphabet[63], true, VectorTablesOf(alphabet[62], alphabet[63])};
}

}  // namespace tessora

#endif
