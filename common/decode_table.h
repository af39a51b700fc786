// DecodeTable: the map from an 8-bit character to its symbol value.
//
// It is a 256-entry array indexed by the character, built from the alphabet
// at compile time, so the library's tables are constant-initialised and
// loading can never fail. A lookup matches the character exactly and reports
// a character outside the alphabet as absent; nothing is ever added.
#ifndef TESSORA_COMMON_DECODE_TABLE_H
#define TESSORA_COMMON_DECODE_TABLE_H

#include <cstddef>
#include <cstdint>

namespace tessora {

struct DecodeTable {
    static constexpr std::int32_t kAbsent = -1;
    std::int32_t symbolOf[256];
};

// Maps the character at each position of `alphabet` to that position.
template <std::size_t N>
constexpr DecodeTable DecodeTableFromAlphabet(const char (&alphabet)[N]) {
    DecodeTable table{};
    for (auto& entry : table.symbolOf) entry = DecodeTable::kAbsent;
    for (std::size_t position = 0; position + 1 < N; ++position) {
        table.symbolOf[static_cast<unsigned char>(alphabet[position])] = static_cast<std::int32_t>(position);
    }
    return table;
}

// The stored value, or kAbsent when the table does not hold the character.
constexpr std::int32_t LookUpSymbol(const DecodeTable& table, unsigned char character) noexcept {
    return table.symbolOf[character];
}

// What the decoders add for a character: its symbol value, or 0 for a
// character the table does not hold ("=" included). Written as a choice,
// which compilers fold into the caller's accumulator update as one
// conditional move; a mask made from the sign bit costs three instructions
// more a character.
constexpr std::uint32_t SymbolValueOrZero(const DecodeTable& table, unsigned char character) noexcept {
    const std::int32_t value = LookUpSymbol(table, character);
    return value == DecodeTable::kAbsent ? 0u : static_cast<std::uint32_t>(value);
}

}  // namespace tessora

#endif
