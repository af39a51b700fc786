// Base32 (RFC 4648): encoder, decoder and the decode table.
//
// Every operation returns a Text in the out-of-memory state when it cannot
// allocate; content never makes one fail.
#ifndef TESSORA_BASE32_BASE32_H
#define TESSORA_BASE32_BASE32_H

#include "common/decode_table.h"
#include "common/owned_array.h"

namespace tessora {

extern const char kBase32Alphabet[33];

extern const DecodeTable Base32DecodeTable;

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
