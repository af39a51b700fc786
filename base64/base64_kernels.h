// The Base64 bulk kernels: 3 bytes to 4 characters a group. The contract
// every kernel keeps, and what this header may hold, are in
// common/bulk_kernels.h.
#ifndef TESSORA_BASE64_BASE64_KERNELS_H
#define TESSORA_BASE64_BASE64_KERNELS_H

#include <cstddef>

#include "common/bulk_kernels.h"

namespace tessora {

struct DecodeTable;

// The vector kernels' lookups for one alphabet, worked out once per alphabet
// (the library's two at compile time) rather than on every call.
struct Base64VectorTables {
    // Indexed by a value's range: 0 for 0..25, 1 for 26..51, 2..11 for the
    // digits, 12 and 13 for the two specials; adding the entry to the value
    // gives its character.
    unsigned char encodeOffsets[16];
    // The class bits of a character by its low and by its high nibble; a
    // symbol's two share a bit, and "=" has the sign bit in both.
    unsigned char decodeLowClasses[16];
    unsigned char decodeHighClasses[16];
    // Added to a character by its row (its high nibble, or row 0 for the
    // 63rd character) to give its value.
    unsigned char decodeOffsets[16];
    // False when the lookups cannot place the two specials; the vector
    // decoders then hand the whole input to the scalar kernel.
    bool decodable;
    // The value of every character below 0x80: its symbol value, or 0 when
    // it is not in the alphabet. One 128-byte lookup decodes a character
    // wherever it lies, where the nibble lookups above need classes.
    unsigned char decodeValues[128];
    // False when a special is 0x80 or above, which decodeValues cannot hold.
    bool decodeValuesComplete;
};

// What a kernel knows of the alphabet it works with.
struct Base64Symbols {
    const char* alphabet;      // 64 characters
    const DecodeTable* table;  // the decode table for this alphabet
    char value62;              // alphabet[62]
    char value63;              // alphabet[63]
    // The first 62 characters are "A-Za-z0-9" and the table is exactly the
    // inverse of the alphabet. Only then may a vector kernel be used.
    bool standardLetters;
    Base64VectorTables vector;  // meaningful only with standardLetters
};

using Base64Kernels = BulkKernels<Base64Symbols>;

// Consume nothing: the codec runs its reference loop over the whole input.
std::size_t Base64EncodeNone(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeNone(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base64Symbols& symbols);

// Table-driven, a whole group per step; any alphabet and table. The vector
// kernels hand blocks that hold "=" to Base64DecodeScalar.
std::size_t Base64EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base64Symbols& symbols);

// Need standardLetters.
std::size_t Base64EncodeSsse3(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                              const Base64Symbols& symbols);
std::size_t Base64EncodeAvx2(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base64Symbols& symbols);
std::size_t Base64EncodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out,
                                   const Base64Symbols& symbols);
std::size_t Base64DecodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                                   const Base64Symbols& symbols);

}  // namespace tessora

#endif
