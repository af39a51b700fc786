/*
 * Each function works out the output size, runs a reference loop into a heap block of that size
 * and returns the written part as a string. The encoders take the size from the codec's length
 * function, the decoders compute the upper limit themselves and cut the block to the count the
 * loop returns.
 */
#include "support/reference_outputs.h"

#include <cstdlib>

#include "base32/base32.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_reference.h"
#include "support/exact_block.h"

namespace tessora_test {

std::string Base64EncodedByReference(const unsigned char* in, std::size_t length, const char* alphabet, bool pad) {
    std::size_t outLength = 0;
    // Without a length there is no block to size, so the program stops.
    if (!tessora::Base64EncodedLength(length, pad, outLength)) std::abort();
    ExactBlock out(outLength);
    tessora::Base64EncodeReference(in, length, out.chars(), alphabet, pad);
    return out.Prefix(outLength);
}

std::string Base64DecodedByReference(const unsigned char* in, std::size_t length, const tessora::DecodeTable& table) {
    // Dividing before multiplying keeps large lengths from overflowing; 6 characters give 3 + 2 *
    // 3 / 4 = 4 bytes.
    ExactBlock out(length / 4 * 3 + length % 4 * 3 / 4);
    return out.Prefix(tessora::Base64DecodeReference(in, length, out.chars(), table));
}

// The flag has the opposite sense to pad in the Base64 function above.
std::string Base32EncodedByReference(const unsigned char* in, std::size_t length, bool omitPadding) {
    std::size_t outLength = 0;
    if (!tessora::Base32EncodedLength(length, omitPadding, outLength)) std::abort();
    ExactBlock out(outLength);
    tessora::Base32EncodeReference(in, length, out.chars(), omitPadding);
    return out.Prefix(outLength);
}

std::string Base32DecodedByReference(const unsigned char* in, std::size_t length) {
    // Ten characters give 5 + 2 * 5 / 8 = 6 bytes.
    ExactBlock out(length / 8 * 5 + length % 8 * 5 / 8);
    return out.Prefix(tessora::Base32DecodeReference(in, length, out.chars()));
}

}  // namespace tessora_test
