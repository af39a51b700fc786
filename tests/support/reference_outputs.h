// The codecs' reference loops over a whole input, as strings: what every
// kernel, finished by the reference loop, and every codec must give. Each
// writes into an exact-size block, so that a reference loop that wrote past
// the size the codec allocates would be caught under AddressSanitizer too.
#ifndef TESSORA_TESTS_SUPPORT_REFERENCE_OUTPUTS_H
#define TESSORA_TESTS_SUPPORT_REFERENCE_OUTPUTS_H

#include <cstddef>
#include <string>

#include "common/decode_table.h"

namespace tessora_test {

std::string Base64EncodedByReference(const unsigned char* in, std::size_t length, const char* alphabet, bool pad);
std::string Base64DecodedByReference(const unsigned char* in, std::size_t length, const tessora::DecodeTable& table);
std::string Base32EncodedByReference(const unsigned char* in, std::size_t length, bool omitPadding);
std::string Base32DecodedByReference(const unsigned char* in, std::size_t length);

}  // namespace tessora_test

#endif
