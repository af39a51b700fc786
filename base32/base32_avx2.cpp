// AVX2 bulk kernels: four 5-byte groups (32 characters) per 256-bit step,
// each 128-bit lane doing the work of one SSSE3 step.
//
// Built with -mavx2 and called only where the processor has it, so
// everything here has internal linkage (see common/bulk_kernels.h).
#include <immintrin.h>

#include <cstddef>

#include "base32/base32_kernels.h"
#include "base32/base32_vector_steps.h"

namespace tessora {

namespace {

// Encoding: the 128-bit steps of base32_vector_steps.h, one in each lane,
// with a blend in place of two masks.
//
// The low lane of a step holds the 16 bytes from the step's start, the high
// lane the 16 that end with its 20th byte, so a step reads exactly the 20
// bytes it consumes; the high lane's groups start 6 bytes in, as do those of
// a lone 128-bit step loaded 6 bytes back.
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
    const EncodeConstants128 step = MakeEncodeConstants128(0);
    EncodeConstants constants;
    constants.pairWords = _mm256_inserti128_si256(_mm256_castsi128_si256(step.pairWords), PairWordShuffle(6), 1);
    constants.firstShift = _mm256_broadcastsi128_si256(step.firstShift);
    constants.secondShift = _mm256_broadcastsi128_si256(step.secondShift);
    constants.secondByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    constants.fiveBits = _mm256_set1_epi8(0x1F);
    constants.letterLimit = _mm256_broadcastsi128_si256(step.letterLimit);
    constants.offsets = _mm256_broadcastsi128_si256(step.offsets);
    return constants;
}

inline __m256i EncodeFourGroups(__m256i bytes, const EncodeConstants& k) {
    const __m256i pairs = _mm256_shuffle_epi8(bytes, k.pairWords);
    const __m256i first = _mm256_mulhi_epu16(pairs, k.firstShift);
    const __m256i second = _mm256_mullo_epi16(pairs, k.secondShift);
    const __m256i values = _mm256_and_si256(_mm256_blendv_epi8(first, second, k.secondByte), k.fiveBits);
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(k.offsets, _mm256_subs_epu8(values, k.letterLimit)));
}

inline __m256i Load256(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The 20 bytes of an encoding step.
inline __m256i LoadStep(const unsigned char* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + 4), 1);
}

inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Decoding: the 128-bit steps of base32_vector_steps.h, one in each lane.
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
    const DecodeConstants128 step = MakeDecodeConstants128();
    DecodeConstants constants;
    constants.minusA = _mm256_broadcastsi128_si256(step.minusA);
    constants.letterCount = _mm256_broadcastsi128_si256(step.letterCount);
    constants.belowDigits = _mm256_broadcastsi128_si256(step.belowDigits);
    constants.digitValues = _mm256_broadcastsi128_si256(step.digitValues);
    constants.pairMultipliers = _mm256_broadcastsi128_si256(step.pairMultipliers);
    constants.halfMultipliers = _mm256_broadcastsi128_si256(step.halfMultipliers);
    constants.outputBytes = _mm256_broadcastsi128_si256(step.outputBytes);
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

// One 32-character block at `in`; returns the bytes written at `out`.
inline std::size_t DecodeBlock(const unsigned char* in, char* out, const char* outEnd, const DecodeConstants& k,
                               const Base32Symbols& symbols) {
    const __m256i values = SymbolValues(Load256(in), k);
    if (_mm256_movemask_epi8(values) != 0) return DecodeByScalar(in, 32, out, symbols);
    const __m256i bytes = PackFourGroups(values, k);
    StoreTen(out, outEnd, _mm256_castsi256_si128(bytes));
    StoreTen(out + 10, outEnd, _mm256_extracti128_si256(bytes, 1));
    return 20;
}

}  // namespace

std::size_t Base32EncodeAvx2(const unsigned char* in, std::size_t length, char* out, const Base32Symbols&) {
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
        Store128(out, EncodeTwoGroups(Load128(in + position - 6), MakeEncodeConstants128(6)));
        position += 10;
    } else if (length - position >= 16) {
        Store128(out, EncodeTwoGroups(Load128(in + position), MakeEncodeConstants128(0)));
        position += 10;
    }
    return position;
}

std::size_t Base32DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base32Symbols& symbols) {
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
        out += DecodeBlock(in + position, out, outEnd, k, symbols);
        out += DecodeBlock(in + position + 32, out, outEnd, k, symbols);
        position += 64;
    }
    while (length - position >= 32) {
        out += DecodeBlock(in + position, out, outEnd, k, symbols);
        position += 32;
    }
    if (length - position >= 16) {
        out += DecodeSixteen(in + position, out, outEnd, MakeDecodeConstants128(), symbols);
        position += 16;
    }
    *written += static_cast<std::size_t>(out - start);
    return position;
}

}  // namespace tessora
