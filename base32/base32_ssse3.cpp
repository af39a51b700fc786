// SSSE3 bulk kernels: two 5-byte groups (16 characters) per 128-bit step.
//
// Only intrinsics and the kernel header may be included here: anything
// inline from another header, compiled with -mssse3, could be the copy the
// linker keeps for callers on processors without SSSE3.
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base32/base32_kernels.h"

namespace tessora {

namespace {

// Encoding. Characters 2j and 2j + 1 of a group are the 10 bits
// [10j, 10j + 10) of the 40-bit big-endian group, which always lie within
// bytes j and j + 1. So each 16-bit lane receives one such byte pair as a
// big-endian word, from a single shuffle for 16 characters, and the pair
// sits 2j bits below the word's top: the first character is the word shifted
// right by 11 - 2j, the second the word shifted left by 2 + 2j into the high
// byte, which is where little-endian order wants it. SSSE3 has no per-lane
// shift, but the high and low halves of a product by a power of two are one.
__m128i PairWordShuffle(int base) {
    const auto at = [base](int offset) { return static_cast<char>(base + offset); };
    return _mm_setr_epi8(at(1), at(0), at(2), at(1), at(3), at(2), at(4), at(3), at(6), at(5), at(7), at(6), at(8),
                         at(7), at(9), at(8));
}

struct EncodeConstants {
    __m128i pairWords;
    __m128i firstShift;
    __m128i secondShift;
    __m128i firstBits;
    __m128i secondBits;
    __m128i letterLimit;
    __m128i offsets;
};

// For two groups at byte `base` of a 16-byte load.
EncodeConstants MakeEncodeConstants(int base) {
    EncodeConstants constants;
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

inline __m128i EncodeTwoGroups(__m128i bytes, const EncodeConstants& k) {
    const __m128i pairs = _mm_shuffle_epi8(bytes, k.pairWords);
    const __m128i first = _mm_and_si128(_mm_mulhi_epu16(pairs, k.firstShift), k.firstBits);
    const __m128i second = _mm_and_si128(_mm_mullo_epi16(pairs, k.secondShift), k.secondBits);
    const __m128i values = _mm_or_si128(first, second);
    return _mm_add_epi8(values, _mm_shuffle_epi8(k.offsets, _mm_subs_epu8(values, k.letterLimit)));
}

inline __m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Decoding. Each character becomes its 5-bit value; anything outside the
// alphabet counts as 0. Relative to 'A' (wrapping), the letters are 0..25,
// which an unsigned minimum with 26 separates from everything else, and the
// digits '2'..'7' are 241..246, which a saturating subtraction of 240 turns
// into table indices 1..6 while it sends every other character to an index
// whose entry adds nothing. The table's entry for "=" (index 12, which no
// other character reaches) is 0x80 instead: no value has that bit, so one
// movemask finds the blocks that must go to the exact scalar kernel.
struct DecodeConstants {
    __m128i minusA;
    __m128i letterCount;
    __m128i belowDigits;
    __m128i digitValues;
    __m128i pairMultipliers;
    __m128i halfMultipliers;
    __m128i outputBytes;
};

DecodeConstants MakeDecodeConstants() {
    DecodeConstants constants;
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
inline __m128i SymbolValues(__m128i characters, const DecodeConstants& k) {
    const __m128i fromA = _mm_add_epi8(characters, k.minusA);
    const __m128i letters = _mm_min_epu8(fromA, k.letterCount);
    const __m128i letterValues = _mm_andnot_si128(_mm_cmpeq_epi8(letters, k.letterCount), letters);
    const __m128i digitValues = _mm_shuffle_epi8(k.digitValues, _mm_subs_epu8(fromA, k.belowDigits));
    return _mm_or_si128(letterValues, digitValues);
}

// 16 values to 10 bytes, in the low 10 bytes of the result.
inline __m128i PackTwoGroups(__m128i values, const DecodeConstants& k) {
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
        Store(out, bytes);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::uint16_t last = static_cast<std::uint16_t>(_mm_extract_epi16(bytes, 4));
    std::memcpy(out + 8, &last, sizeof last);
}

// One 16-character block at `in`; returns the bytes written at `out`.
inline std::size_t DecodeBlock(const unsigned char* in, char* out, const char* outEnd, const DecodeConstants& k) {
    const __m128i values = SymbolValues(Load(in), k);
    if (_mm_movemask_epi8(values) != 0) {
        std::size_t written = 0;
        Base32DecodeScalar(in, 16, out, &written);
        return written;
    }
    StoreTen(out, outEnd, PackTwoGroups(values, k));
    return 10;
}

}  // namespace

std::size_t Base32EncodeSsse3(const unsigned char* in, std::size_t length, char* out) {
    const EncodeConstants k = MakeEncodeConstants(0);
    std::size_t position = 0;
    // A step loads 16 bytes to use 10, so the last load of a round of four
    // reaches 46 bytes ahead.
    while (length - position >= 46) {
        const __m128i c0 = EncodeTwoGroups(Load(in + position), k);
        const __m128i c1 = EncodeTwoGroups(Load(in + position + 10), k);
        const __m128i c2 = EncodeTwoGroups(Load(in + position + 20), k);
        const __m128i c3 = EncodeTwoGroups(Load(in + position + 30), k);
        Store(out, c0);
        Store(out + 16, c1);
        Store(out + 32, c2);
        Store(out + 48, c3);
        position += 40;
        out += 64;
    }
    while (length - position >= 16) {
        Store(out, EncodeTwoGroups(Load(in + position), k));
        position += 10;
        out += 16;
    }
    // Two more groups fit in a 16-byte window that ends with them; it starts
    // 6 bytes back, in what was already consumed, unless nothing was.
    if (length - position >= 10 && position >= 6) {
        Store(out, EncodeTwoGroups(Load(in + position - 6), MakeEncodeConstants(6)));
        position += 10;
    }
    return position;
}

std::size_t Base32DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written) {
    const DecodeConstants k = MakeDecodeConstants();
    const char* const outEnd = out + length / 8 * 5;
    char* const start = out;
    std::size_t position = 0;
    // Two blocks per round, whose 16-byte stores overlap by 6; text without
    // "=" takes one test per round. A round that holds "=" leaves the inner
    // loop, so that the call it makes does not force the loop's constants to
    // be rebuilt on every round.
    for (;;) {
        while (length - position >= 32 && outEnd - out >= 26) {
            const __m128i v0 = SymbolValues(Load(in + position), k);
            const __m128i v1 = SymbolValues(Load(in + position + 16), k);
            if (_mm_movemask_epi8(_mm_or_si128(v0, v1)) != 0) break;
            Store(out, PackTwoGroups(v0, k));
            Store(out + 10, PackTwoGroups(v1, k));
            position += 32;
            out += 20;
        }
        if (length - position < 32 || outEnd - out < 26) break;
        out += DecodeBlock(in + position, out, outEnd, k);
        out += DecodeBlock(in + position + 16, out, outEnd, k);
        position += 32;
    }
    while (length - position >= 16) {
        out += DecodeBlock(in + position, out, outEnd, k);
        position += 16;
    }
    *written += static_cast<std::size_t>(out - start);
    return position;
}

}  // namespace tessora
