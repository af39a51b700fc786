// Placeholder until the vector kernel lands: consumes nothing.
#include "base32/base32_kernels.h"

namespace tessora {

std::size_t Base32EncodeSsse3(const unsigned char*, std::size_t, char*) { return 0; }

std::size_t Base32DecodeSsse3(const unsigned char*, std::size_t, char*, std::size_t*) { return 0; }

}  // namespace tessora
