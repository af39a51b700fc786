// The scalar reference loops of the Base32 codec. Both start from an empty
// accumulator, which is the state at every group boundary, so they also
// finish what a bulk kernel left.
#ifndef TESSORA_BASE32_BASE32_REFERENCE_H
#define TESSORA_BASE32_BASE32_REFERENCE_H

#include <cstddef>

namespace tessora {

// Writes the whole encoding of `length` bytes, tail and padding included.
void Base32EncodeReference(const unsigned char* in, std::size_t length, char* out, bool omitPadding) noexcept;

// Returns the number of bytes written.
std::size_t Base32DecodeReference(const unsigned char* in, std::size_t length, char* out) noexcept;

}  // namespace tessora

#endif
