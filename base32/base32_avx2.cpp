// AVX2 bulk kernels: four 5-byte groups (32 characters) per 256-bit step,
// each 128-bit lane doing the work of one SSSE3 step.
//
// Only intrinsics and the kernel header may be included here: anything
// inline from another header, compiled with -mavx2, could be the copy the
// linker keeps for callers on processors without AVX2.
#include <immintrin.h>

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
// byte, which is where little-endian order wants it. AVX2 has no per-lane
// 16-bit shift, but the high and low halves of a product by a power of two
// are one.
__m128i PairWordShuffle(int base) {
    const auto at = [base](int offset) { return static_cast<char>(base + offset); };
    return _mm_setr_epi8(at(1), at(0), at(2), at(1), at(3), at(2), at(4), at(3), at(6), at(5), at(7), at(6), at(8),
                         at(7), at(9), at(8));
}

// The low lane of a step holds the 16 bytes from the step's start, the high
// lane the 16 that end with its 20th byte, so a step reads exactly the 20
// bytes it consumes; the high lane's groups start 6 bytes in. A lone 128-bit
// step loaded 6 bytes back uses the high lane's constants.
struct EncodeConstants {
    __m256i pairWords;
    __m256i firstShift;
    __m256i secondShift;
    __m256i secondByte;
    __m256i fiveBits;
    __m256i letterLimit;
    __m256i offsets;
};

EncodeConstants MakeEncodeConstants() {
    EncodeConstants constants;
    constants.pairWords = _mm256_inserti128_si256(_mm256_castsi128_si256(PairWordShuffle(0)), PairWordShuffle(6), 1);
    constants.firstShift = _mm256_broadcastsi128_si256(_mm_setr_epi16(32, 128, 512, 2048, 32, 128, 512, 2048));
    constants.secondShift = _mm256_broadcastsi128_si256(_mm_setr_epi16(4, 16, 64, 256, 4, 16, 64, 256));
    constants.secondByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    constants.fiveBits = _mm256_set1_epi8(0x1F);
    constants.letterLimit = _mm256_set1_epi8(25);
    // Indexed by how far a value lies above 25: letters start at 'A',
    // digits at '2' for the value 26.
    constants.offsets = _mm256_broadcastsi128_si256(_mm_setr_epi8('A', '2' - 26, '2' - 26, '2' - 26, '2' - 26,
                                                                  '2' - 26, '2' - 26, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    return constants;
}

inline __m256i EncodeFourGroups(__m256i bytes, const EncodeConstants& k) {
    const __m256i pairs = _mm256_shuffle_epi8(bytes, k.pairWords);
    const __m256i first = _mm256_mulhi_epu16(pairs, k.firstShift);
    const __m256i second = _mm256_mullo_epi16(pairs, k.secondShift);
    const __m256i values = _mm256_and_si256(_mm256_blendv_epi8(first, second, k.secondByte), k.fiveBits);
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(k.offsets, _mm256_subs_epu8(values, k.letterLimit)));
}

inline __m128i EncodeTwoGroupsShifted(__m128i bytes, const EncodeConstants& k) {
    const __m128i pairs = _mm_shuffle_epi8(bytes, _mm256_extracti128_si256(k.pairWords, 1));
    const __m128i first = _mm_mulhi_epu16(pairs, _mm256_castsi256_si128(k.firstShift));
    const __m128i second = _mm_mullo_epi16(pairs, _mm256_castsi256_si128(k.secondShift));
    const __m128i values = _mm_and_si128(_mm_blendv_epi8(first, second, _mm256_castsi256_si128(k.secondByte)),
                                         _mm256_castsi256_si128(k.fiveBits));
    return _mm_add_epi8(values, _mm_shuffle_epi8(_mm256_castsi256_si128(k.offsets),
                                                 _mm_subs_epu8(values, _mm256_castsi256_si128(k.letterLimit))));
}

inline __m128i Load128(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m256i Load256(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The 20 bytes of an encoding step.
inline __m256i LoadStep(const unsigned char* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + 4), 1);
}

inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Decoding. Each character becomes its 5-bit value; anything outside the
// alphabet counts as 0. Relative to 'A' (wrapping), the letters are 0..25,
// which an unsigned minimum with 26 separates from everything else, and the
// digits '2'..'7' are 241..246, which a saturating subtraction of 240 turns
// into table indices 1..6 while it sends every other character to an index
// whose entry adds nothing. The table's entry for "=" (index 12, which no
// other character reaches) is 0x80 instead: no value has that bit, so one
// movemask finds the blocks that must go to the exact scalar kernel.
struct DecodeConstants {
    __m256i minusA;
    __m256i letterCount;
    __m256i belowDigits;
    __m256i digitValues;
    __m256i pairMultipliers;
    __m256i halfMultipliers;
    __m256i outputBytes;
};

DecodeConstants MakeDecodeConstants() {
    DecodeConstants constants;
    constants.minusA = _mm256_set1_epi8(static_cast<char>(-'A'));
    constants.letterCount = _mm256_set1_epi8(26);
    constants.belowDigits = _mm256_set1_epi8(static_cast<char>(240));
    constants.digitValues = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 26, 27, 28, 29, 30, 31, 0, 0, 0, 0, 0, static_cast<char>(0x80), 0, 0, 0));
    // Character pairs to 10-bit words; the first character of a pair is the
    // even, low byte and takes the high bits.
    constants.pairMultipliers = _mm256_set1_epi16(1 << 8 | 32);
    // Word pairs to dwords: the first half-group lands shifted left by 4 so
    // that its 20 bits end on a byte boundary, the second half-group
    // unshifted, starting on one. Only one byte then holds bits of both.
    constants.halfMultipliers = _mm256_broadcastsi128_si256(_mm_setr_epi16(16384, 16, 1024, 1, 16384, 16, 1024, 1));
    constants.outputBytes =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 1, 6, 5, 4, 10, 9, 14, 13, 12, -1, -1, -1, -1, -1, -1));
    return constants;
}

// The 5-bit values, with bit 7 set where the character is "=".
inline __m256i SymbolValues(__m256i characters, const DecodeConstants& k) {
    const __m256i fromA = _mm256_add_epi8(characters, k.minusA);
    const __m256i letters = _mm256_min_epu8(fromA, k.letterCount);
    const __m256i letterValues = _mm256_andnot_si256(_mm256_cmpeq_epi8(letters, k.letterCount), letters);
    const __m256i digitValues = _mm256_shuffle_epi8(k.digitValues, _mm256_subs_epu8(fromA, k.belowDigits));
    return _mm256_or_si256(letterValues, digitValues);
}

// 32 values to 20 bytes: 10 in the low bytes of each lane.
inline __m256i PackFourGroups(__m256i values, const DecodeConstants& k) {
    const __m256i pairs = _mm256_maddubs_epi16(values, k.pairMultipliers);
    const __m256i halves = _mm256_madd_epi16(pairs, k.halfMultipliers);
    // Merges the low 4 bits of the first half-group into the byte that
    // holds the top 4 bits of the second.
    const __m256i merged = _mm256_or_si256(halves, _mm256_slli_epi64(halves, 48));
    return _mm256_shuffle_epi8(merged, k.outputBytes);
}

// The same two steps on 128 bits, for a last block of 16 characters.
inline __m128i SymbolValues128(__m128i characters, const DecodeConstants& k) {
    const __m128i letterCount = _mm256_castsi256_si128(k.letterCount);
    const __m128i fromA = _mm_add_epi8(characters, _mm256_castsi256_si128(k.minusA));
    const __m128i letters = _mm_min_epu8(fromA, letterCount);
    const __m128i letterValues = _mm_andnot_si128(_mm_cmpeq_epi8(letters, letterCount), letters);
    const __m128i digitValues = _mm_shuffle_epi8(_mm256_castsi256_si128(k.digitValues),
                                                 _mm_subs_epu8(fromA, _mm256_castsi256_si128(k.belowDigits)));
    return _mm_or_si128(letterValues, digitValues);
}

inline __m128i PackTwoGroups(__m128i values, const DecodeConstants& k) {
    const __m128i pairs = _mm_maddubs_epi16(values, _mm256_castsi256_si128(k.pairMultipliers));
    const __m128i halves = _mm_madd_epi16(pairs, _mm256_castsi256_si128(k.halfMultipliers));
    const __m128i merged = _mm_or_si128(halves, _mm_slli_epi64(halves, 48));
    return _mm_shuffle_epi8(merged, _mm256_castsi256_si128(k.outputBytes));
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

inline std::size_t DecodeScalar(const unsigned char* in, std::size_t length, char* out) {
    std::size_t written = 0;
    Base32DecodeScalar(in, length, out, &written);
    return written;
}

// One 32-character block at `in`; returns the bytes written at `out`.
inline std::size_t DecodeBlock(const unsigned char* in, char* out, const char* outEnd, const DecodeConstants& k) {
    const __m256i values = SymbolValues(Load256(in), k);
    if (_mm256_movemask_epi8(values) != 0) return DecodeScalar(in, 32, out);
    const __m256i bytes = PackFourGroups(values, k);
    StoreTen(out, outEnd, _mm256_castsi256_si128(bytes));
    StoreTen(out + 10, outEnd, _mm256_extracti128_si256(bytes, 1));
    return 20;
}

}  // namespace

std::size_t Base32EncodeAvx2(const unsigned char* in, std::size_t length, char* out) {
    const EncodeConstants k = MakeEncodeConstants();
    std::size_t position = 0;
    while (length - position >= 80) {
        const __m256i c0 = EncodeFourGroups(LoadStep(in + position), k);
        const __m256i c1 = EncodeFourGroups(LoadStep(in + position + 20), k);
        const __m256i c2 = EncodeFourGroups(LoadStep(in + position + 40), k);
        const __m256i c3 = EncodeFourGroups(LoadStep(in + position + 60), k);
        Store256(out, c0);
        Store256(out + 32, c1);
        Store256(out + 64, c2);
        Store256(out + 96, c3);
        position += 80;
        out += 128;
    }
    while (length - position >= 20) {
        Store256(out, EncodeFourGroups(LoadStep(in + position), k));
        position += 20;
        out += 32;
    }
    // Two more groups fit in a 16-byte window that ends with them; it starts
    // 6 bytes back, in what was already consumed, unless nothing was.
    if (length - position >= 10 && position >= 6) {
        Store128(out, EncodeTwoGroupsShifted(Load128(in + position - 6), k));
        position += 10;
    } else if (length - position >= 16) {
        const __m256i window = _mm256_castsi128_si256(Load128(in + position));
        Store128(out, _mm256_castsi256_si128(EncodeFourGroups(window, k)));
        position += 10;
    }
    return position;
}

std::size_t Base32DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written) {
    const DecodeConstants k = MakeDecodeConstants();
    const char* const outEnd = out + length / 8 * 5;
    char* const start = out;
    std::size_t position = 0;
    // Two blocks per round, stored as four overlapping 16-byte writes; text
    // without "=" takes one test per round. A round that holds "=" leaves
    // the inner loop, so that the call it makes does not force the loop's
    // constants to be rebuilt on every round.
    for (;;) {
        while (length - position >= 64 && outEnd - out >= 46) {
            const __m256i v0 = SymbolValues(Load256(in + position), k);
            const __m256i v1 = SymbolValues(Load256(in + position + 32), k);
            if (_mm256_movemask_epi8(_mm256_or_si256(v0, v1)) != 0) break;
            const __m256i b0 = PackFourGroups(v0, k);
            const __m256i b1 = PackFourGroups(v1, k);
            Store128(out, _mm256_castsi256_si128(b0));
            Store128(out + 10, _mm256_extracti128_si256(b0, 1));
            Store128(out + 20, _mm256_castsi256_si128(b1));
            Store128(out + 30, _mm256_extracti128_si256(b1, 1));
            position += 64;
            out += 40;
        }
        if (length - position < 64 || outEnd - out < 46) break;
        out += DecodeBlock(in + position, out, outEnd, k);
        out += DecodeBlock(in + position + 32, out, outEnd, k);
        position += 64;
    }
    while (length - position >= 32) {
        out += DecodeBlock(in + position, out, outEnd, k);
        position += 32;
    }
    if (length - position >= 16) {
        const __m128i values = SymbolValues128(Load128(in + position), k);
        if (_mm_movemask_epi8(values) != 0) {
            out += DecodeScalar(in + position, 16, out);
        } else {
            StoreTen(out, outEnd, PackTwoGroups(values, k));
            out += 10;
        }
        position += 16;
    }
    *written += static_cast<std::size_t>(out - start);
    return position;
}

}  // namespace tessora
