// The 128-bit steps of the vector Base32 kernels: the whole of the SSSE3
// kernels' work, and the last short block of the AVX2 kernels', which also
// build their 256-bit constants from these.
//
// Included only by the two instruction-set files, and everything here is in
// an unnamed namespace: each of them compiles its own copy, with internal
// linkage. An inline function with external linkage would be merged by the
// linker into one copy for both, possibly the one compiled with -mavx2,
// which the SSSE3 kernel would then run on a processor without AVX2.
#ifndef TESSORA_BASE32_BASE32_VECTOR_STEPS_H
#define TESSORA_BASE32_BASE32_VECTOR_STEPS_H

#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base32/base32_kernels.h"

namespace tessora {

namespace {

inline __m128i Load128(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Encoding. Characters 2j and 2j + 1 of a group are the 10 bits
// [10j, 10j + 10) of the 40-bit big-endian group, which always lie within
// bytes j and j + 1. So each 16-bit lane receives one such byte pair as a
// big-endian word, from a single shuffle for 16 characters, and the pair
// sits 2j bits below the word's top: the first character is the word shifted
// right by 11 - 2j, the second the word shifted left by 2 + 2j into the high
// byte, which is where little-endian order wants it. There is no per-lane
// 16-bit shift, but the high and low halves of a product by a power of two
// are one.
inline __m128i PairWordShuffle(int base) {
    const auto at = [base](int offset) { return static_cast<char>(base + offset); };
    return _mm_setr_epi8(at(1), at(0), at(2), at(1), at(3), at(2), at(4), at(3), at(6), at(5), at(7), at(6), at(8),
                         at(7), at(9), at(8));
}

struct EncodeConstants128 {
    __m128i pairWords;
    __m128i firstShift;
    __m128i secondShift;
    __m128i firstBits;
    __m128i secondBits;
    __m128i letterLimit;
    __m128i offsets;
};

// For two groups at byte `base` of a 16-byte load.
inline EncodeConstants128 MakeEncodeConstants128(int base) {
    EncodeConstants128 constants;
    constants.pairWords = PairWordShuffle(base);
    constants.firstShift = _mm_setr_epi16(32, 128, 512, 2048, 32, 128, 512, 2048);
    constants.secondShift = _mm_setr_epi16(4, 16, 64, 256, 4, 16, 64, 256);
    constants.firstBits = _mm_set1_epi16(0x001F);
    constants.secondBits = _mm_set1_epi16(0x1F00);
    constants.letterLimit = _mm_set1_epi8(25);
    // Indexed by how far a value lies above 25: letters start at 'A',
    // digits at '2' for the value 26.
    constants.offsets = _mm_setr_epi8('A', '2' - 26, '2' - 26, '2' - 26, '2' - 26, '2' - 26, '2' - 26, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0);
    return constants;
}

inline __m128i EncodeTwoGroups(__m128i bytes, const EncodeConstants128& k) {
    const __m128i pairs = _mm_shuffle_epi8(bytes, k.pairWords);
    const __m128i first = _mm_and_si128(_mm_mulhi_epu16(pairs, k.firstShift), k.firstBits);
    const __m128i second = _mm_and_si128(_mm_mullo_epi16(pairs, k.secondShift), k.secondBits);
    const __m128i values = _mm_or_si128(first, second);
    return _mm_add_epi8(values, _mm_shuffle_epi8(k.offsets, _mm_subs_epu8(values, k.letterLimit)));
}

// Decoding. Each character becomes its 5-bit value; anything outside the
// alphabet counts as 0. Relative to 'A' (wrapping), the letters are 0..25,
// which an unsigned minimum with 26 separates from everything else, and the
// digits '2'..'7' are 241..246, which a saturating subtraction of 240 turns
// into table indices 1..6 while it sends every other character to an index
// whose entry adds nothing. The table's entry for "=" (index 12, which no
// other character reaches) is 0x80 instead: no value has that bit, so one
// movemask finds the blocks that must go to the exact scalar kernel.
struct DecodeConstants128 {
    __m128i minusA;
    __m128i letterCount;
    __m128i belowDigits;
    __m128i digitValues;
    __m128i pairMultipliers;
    __m128i halfMultipliers;
    __m128i outputBytes;
};

inline DecodeConstants128 MakeDecodeConstants128() {
    DecodeConstants128 constants;
    constants.minusA = _mm_set1_epi8(static_cast<char>(-'A'));
    constants.letterCount = _mm_set1_epi8(26);
    constants.belowDigits = _mm_set1_epi8(static_cast<char>(240));
    constants.digitValues = _mm_setr_epi8(0, 26, 27, 28, 29, 30, 31, 0, 0, 0, 0, 0, static_cast<char>(0x80), 0, 0, 0);
    // Character pairs to 10-bit words; the first character of a pair is the
    // even, low byte and takes the high bits.
    constants.pairMultipliers = _mm_set1_epi16(1 << 8 | 32);
    // Word pairs to dwords: the first half-group lands shifted left by 4 so
    // that its 20 bits end on a byte boundary, the second half-group
    // unshifted, starting on one. Only one byte then holds bits of both.
    constants.halfMultipliers = _mm_setr_epi16(16384, 16, 1024, 1, 16384, 16, 1024, 1);
    constants.outputBytes = _mm_setr_epi8(2, 1, 6, 5, 4, 10, 9, 14, 13, 12, -1, -1, -1, -1, -1, -1);
    return constants;
}

// The 5-bit values, with bit 7 set where the character is "=".
inline __m128i SymbolValues(__m128i characters, const DecodeConstants128& k) {
    const __m128i fromA = _mm_add_epi8(characters, k.minusA);
    const __m128i letters = _mm_min_epu8(fromA, k.letterCount);
    const __m128i letterValues = _mm_andnot_si128(_mm_cmpeq_epi8(letters, k.letterCount), letters);
    const __m128i digitValues = _mm_shuffle_epi8(k.digitValues, _mm_subs_epu8(fromA, k.belowDigits));
    return _mm_or_si128(letterValues, digitValues);
}

// 16 values to 10 bytes, in the low 10 bytes of the result.
inline __m128i PackTwoGroups(__m128i values, const DecodeConstants128& k) {
    const __m128i pairs = _mm_maddubs_epi16(values, k.pairMultipliers);
    const __m128i halves = _mm_madd_epi16(pairs, k.halfMultipliers);
    // Merges the low 4 bits of the first half-group into the byte that
    // holds the top 4 bits of the second.
    const __m128i merged = _mm_or_si128(halves, _mm_slli_epi64(halves, 48));
    return _mm_shuffle_epi8(merged, k.outputBytes);
}

// Stores the 10 bytes at the bottom of `bytes`, as one 16-byte store where
// the output has room for it and exactly 10 bytes where it has not.
inline void StoreTen(char* out, const char* outEnd, __m128i bytes) {
    if (outEnd - out >= 16) {
        Store128(out, bytes);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::uint16_t last = static_cast<std::uint16_t>(_mm_extract_epi16(bytes, 4));
    std::memcpy(out + 8, &last, sizeof last);
}

// `length` characters that hold "=", by the scalar kernel, which knows which
// bytes it suppresses; returns the bytes written.
inline std::size_t DecodeByScalar(const unsigned char* in, std::size_t length, char* out,
                                  const Base32Symbols& symbols) {
    std::size_t written = 0;
    Base32DecodeScalar(in, length, out, &written, symbols);
    return written;
}

// One 16-character block at `in`; returns the bytes written at `out`.
inline std::size_t DecodeSixteen(const unsigned char* in, char* out, const char* outEnd, const DecodeConstants128& k,
                                 const Base32Symbols& symbols) {
    const __m128i values = SymbolValues(Load128(in), k);
    if (_mm_movemask_epi8(values) != 0) return DecodeByScalar(in, 16, out, symbols);
    StoreTen(out, outEnd, PackTwoGroups(values, k));
    return 10;
}

}  // namespace

}  // namespace tessora

#endif
