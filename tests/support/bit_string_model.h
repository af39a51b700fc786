// A model of the codecs written apart from the library, in another style:
// the data as one string of '0'/'1' bits, cut into symbols or bytes by
// position. Slow and plain on purpose; the tests and fuzzers compare the
// library's reference loops, kernels and entry points against it, so that a
// misreading shared by the library's own paths still shows.
#ifndef TESSORA_TESTS_SUPPORT_BIT_STRING_MODEL_H
#define TESSORA_TESTS_SUPPORT_BIT_STRING_MODEL_H

#include <cstddef>
#include <string>

namespace tessora_model {

extern const char kStandardAlphabet[];  // "A-Za-z0-9+/"
extern const char kUrlSafeAlphabet[];   // "A-Za-z0-9-_"
extern const char kBase32Alphabet[];    // "A-Z2-7"

// Cuts the bits into symbols of `width` bits, the last one filled up with
// zero bits, and writes each symbol's character; padding fills the text up
// to a whole group of `groupLength` characters.
std::string Encode(const std::string& bytes, const std::string& alphabet, std::size_t width,
                   std::size_t groupLength, bool pad);

// Every character stands for `width` bits: its position in the alphabet, or
// zero bits when it is not there ("=" included). Byte k is bits 8k to 8k+7;
// the character holding bit 8k+7 completes it, and the byte is kept unless
// that character is "=". Bits that fill no whole byte are dropped.
std::string Decode(const std::string& text, const std::string& alphabet, std::size_t width);

std::string Base64(const std::string& bytes, const std::string& alphabet, bool pad);
std::string Base32(const std::string& bytes, bool pad);
std::string Base64Decode(const std::string& text, const std::string& alphabet);
std::string Base32Decode(const std::string& text);

}  // namespace tessora_model

#endif
