// Lookup tables that let the scalar kernels convert a whole group with two
// (encoding) or four (decoding) loads, for the standard and URL-safe
// alphabets. Built at compile time.
#ifndef TESSORA_BASE64_BASE64_SCALAR_TABLES_H
#define TESSORA_BASE64_BASE64_SCALAR_TABLES_H

#include <cstdint>

namespace tessora {

// The two characters for every 12-bit value.
struct Base64CharacterPairs {
    char pair[4096][2];
};

// For the character at each position of a group of four: its symbol value
// already shifted into place in the group's 24 bits, 0 where the table
// holds none.
struct Base64PlacedSymbols {
    std::uint32_t placed[4][256];
};

extern const Base64CharacterPairs kBase64Pairs;
extern const Base64CharacterPairs kBase64UrlPairs;
extern const Base64PlacedSymbols kBase64Placed;
extern const Base64PlacedSymbols kBase64UrlPlaced;

}  // namespace tessora

#endif
