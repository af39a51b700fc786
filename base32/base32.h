// Base32 (RFC 4648): encoder, decoder and the decode table.
//
// Every operation returns a Text in the out-of-memory state when it cannot
// allocate; content never makes one fail.
#ifndef TESSORA_BASE32_BASE32_H
#define TESSORA_BASE32_BASE32_H

#include <cstddef>

#include "common/decode_table.h"
#include "common/owned_array.h"

namespace tessora {

extern const char kBase32Alphabet[33];

extern const DecodeTable Base32DecodeTable;

// The length of the encoding of `byteCount` bytes; false when it cannot be
// represented in a size_t, which the encoder reports as running out of memory.
bool Base32EncodedLength(std::size_t byteCount, bool omitPadding, std::size_t& length) noexcept;

// Note the sense of the switch: true leaves the padding out.
Text Base32Encode(const ByteSequence& bytes, bool omitPadding) noexcept;
Text Base32Encode(const Text& bytes, bool omitPadding) noexcept;

// Never rejects input: a character the table does not hold counts as the
// symbol 0, "=" also suppresses the byte it completes, and bits left over at
// the end are dropped.
Text Base32Decode(const ByteSequence& text) noexcept;
Text Base32Decode(const Text& text) noexcept;

}  // namespace tessora

#endif
