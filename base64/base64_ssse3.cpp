// Placeholder until the vector kernel lands: consumes nothing.
#include "base64/base64_kernels.h"

namespace tessora {

std::size_t Base64EncodeSsse3(const unsigned char*, std::size_t, char*, const Base64Symbols&) { return 0; }

std::size_t Base64DecodeSsse3(const unsigned char*, std::size_t, char*, std::size_t*, const Base64Symbols&) {
    return 0;
}

}  // namespace tessora
