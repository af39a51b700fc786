/*
 * Derives the decode table from the alphabet at compile time, so the two cannot disagree.
 */
#include "base32/base32.h"

namespace tessora {

constexpr char kBase32Alphabet[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr DecodeTable Base32DecodeTable = DecodeTableFromAlphabet(kBase32Alphabet);

}  // namespace tessora
