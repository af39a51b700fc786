// The Base32 alphabet and everything derived from it, built at compile
// time, so that the library's tables are constant-initialised and loading
// can never fail.
#include "base32/base32.h"
#include "base32/base32_dispatch.h"

namespace tessora {

constexpr char kBase32Alphabet[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr DecodeTable Base32DecodeTable = DecodeTableFromAlphabet(kBase32Alphabet);

constexpr Base32Symbols kBase32Symbols{kBase32Alphabet, &Base32DecodeTable};

}  // namespace tessora
