// Base64 (RFC 4648): the generic encoder and decoder, their standard and
// URL-safe variants, and the two decode tables.
//
// Every operation returns a Text in the out-of-memory state when it cannot
// allocate; content never makes one fail.
#ifndef TESSORA_BASE64_BASE64_H
#define TESSORA_BASE64_BASE64_H

#include <cstddef>

#include "common/decode_table.h"
#include "common/owned_array.h"

namespace tessora {

extern const char kBase64Alphabet[65];
extern const char kBase64UrlAlphabet[65];

extern const DecodeTable Base64DecodeTable;
extern const DecodeTable Base64UrlDecodeTable;

// The length of the encoding of `byteCount` bytes; false when it cannot be
// represented in a size_t, which the encoder reports as running out of memory.
bool Base64EncodedLength(std::size_t byteCount, bool pad, std::size_t& length) noexcept;

// `alphabet` points at 64 characters; `pad` appends "=" up to a multiple of
// four characters.
Text Base64EncodeWith(const ByteSequence& bytes, const char* alphabet, bool pad) noexcept;

// Never rejects input: a character the table does not hold counts as the
// symbol 0, "=" also suppresses the byte it completes, and bits left over at
// the end are dropped.
Text Base64DecodeWith(const ByteSequence& text, const DecodeTable& table) noexcept;

// Standard alphabet, padded.
Text Base64Encode(const ByteSequence& bytes) noexcept;
Text Base64Encode(const Text& bytes) noexcept;

// URL-safe alphabet ("-_"), unpadded.
Text Base64UrlEncode(const ByteSequence& bytes) noexcept;
Text Base64UrlEncode(const Text& bytes) noexcept;

Text Base64Decode(const ByteSequence& text) noexcept;
Text Base64Decode(const Text& text) noexcept;

Text Base64UrlDecode(const ByteSequence& text) noexcept;
Text Base64UrlDecode(const Text& text) noexcept;

}  // namespace tessora

#endif
