// The scalar reference loops of the Base64 codec. Both start from an empty
// accumulator, which is the state at every group boundary, so they also
// finish what a bulk kernel left.
#ifndef TESSORA_BASE64_BASE64_REFERENCE_H
#define TESSORA_BASE64_BASE64_REFERENCE_H

#include <cstddef>

#include "common/decode_table.h"

namespace tessora {

// Writes the whole encoding of `length` bytes, tail and padding included.
void Base64EncodeReference(const unsigned char* in, std::size_t length, char* out, const char* alphabet,
                           bool pad) noexcept;

// Returns the number of bytes written.
std::size_t Base64DecodeReference(const unsigned char* in, std::size_t length, char* out,
                                  const DecodeTable& table) noexcept;

}  // namespace tessora

#endif
