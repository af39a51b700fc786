// What the AVX-512 VBMI kernels of both codecs build on: 64-byte constants
// worked out at compile time, and the two byte permutes of VBMI. For the
// files built with the AVX-512 flags only; everything is in an unnamed
// namespace, so that each of them compiles its own copy (see
// common/bulk_kernels.h).
#ifndef TESSORA_COMMON_AVX512_BYTE_PERMUTES_H
#define TESSORA_COMMON_AVX512_BYTE_PERMUTES_H

#include <immintrin.h>

namespace tessora {

namespace {

// A vector's worth of bytes, built at compile time and loaded once per call.
struct alignas(64) ByteVector {
    unsigned char bytes[64];
};

// GCC 12 builds the unmasked forms of vpermb and vpmultishiftqb from
// _mm512_undefined_epi32(), which -Wmaybe-uninitialized reports in every
// caller; the zero-masking forms with every lane selected compile to the
// same instructions without it.
constexpr __mmask64 kEveryByte = ~__mmask64{0};

// table[indices[i] & 63] in byte i.
inline __m512i PermuteBytes(__m512i indices, __m512i table) {
    return _mm512_maskz_permutexvar_epi8(kEveryByte, indices, table);
}

// Byte i: the 8 bits of its 64-bit lane of `data` from bit shifts[i] & 63 on,
// wrapping round.
inline __m512i MultiShift(__m512i shifts, __m512i data) {
    return _mm512_maskz_multishift_epi64_epi8(kEveryByte, shifts, data);
}

}  // namespace

}  // namespace tessora

#endif
