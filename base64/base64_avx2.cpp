// AVX2 Base64 kernels: 24 bytes become 32 characters per step, and 32
// characters become 24 bytes. Built with -mavx2 and called only where the
// processor has it, so everything here has internal linkage (see
// common/bulk_kernels.h); inputs too short for one step go to the SSSE3
// kernels, which every AVX2 processor can run.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base64/base64_kernels.h"
#include "base64/base64_vector_decode.h"

namespace tessora {

namespace {

// ---------------------------------------------------------------- encoding

struct EncodeConstants {
    __m256i spread;        // three bytes a b c of a group to b a c b, per 128-bit half
    __m256i spreadBehind;  // the same, for groups that start 4 bytes into the lower half
    __m256i spreadLast;    // the same, for groups that start 4 bytes into each half
    __m256i firstAndThirdMask;
    __m256i firstAndThirdShift;
    __m256i secondAndFourthMask;
    __m256i secondAndFourthShift;
    __m256i fiftyOne;
    __m256i twentyFive;
    __m256i offsets;  // added to a symbol value, indexed by its range (Base64VectorTables)
};

// Hides a constant from the optimiser. Clang turns a multiply by powers of
// two into two shifts and a blend, three instructions for one.
inline __m256i Opaque(__m256i value) {
    __asm__("" : "+x"(value));
    return value;
}

EncodeConstants MakeEncodeConstants(const Base64Symbols& symbols) {
    return EncodeConstants{
        _mm256_broadcastsi128_si256(_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10)),
        _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14, 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7,
                         10, 9, 11, 10),
        _mm256_broadcastsi128_si256(_mm_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14)),
        _mm256_set1_epi32(0x0FC0FC00),
        _mm256_set1_epi32(0x04000040),
        _mm256_set1_epi32(0x003F03F0),
        Opaque(_mm256_set1_epi32(0x01000010)),
        _mm256_set1_epi8(51),
        _mm256_set1_epi8(25),
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols.vector.encodeOffsets)))};
}

// The shuffle cannot cross the 128-bit halves, so each half gets its own 12
// bytes: in[0..11] below, in[12..23] above. Reads in[0..27].
inline __m256i LoadGroups(const unsigned char* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// One load for both halves: in[0..11] at bytes 4..15 of the lower one,
// in[12..23] at bytes 0..11 of the upper one. Reads in[-4..27].
inline __m256i LoadGroupsBehind(const unsigned char* in) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in - 4));
}

// For the last groups, which may end the input: in[0..11] and in[12..23] at
// bytes 4..15 of each half. Reads in[-4..23].
inline __m256i LoadLastGroups(const unsigned char* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - 4));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight groups to 32 characters.
inline __m256i EncodeBlock(__m256i bytes, __m256i spread, const EncodeConstants& constants) {
    // Each 32-bit lane holds one group as b a c b: its low 16 bits are a:b
    // (first symbol in bits 10..15, second in 4..9) and its high 16 bits b:c
    // (third in 6..11, fourth in 0..5). A multiply per 16-bit half moves
    // each symbol to the bottom of its own byte.
    const __m256i lanes = _mm256_shuffle_epi8(bytes, spread);
    const __m256i firstAndThird =
        _mm256_mulhi_epu16(_mm256_and_si256(lanes, constants.firstAndThirdMask), constants.firstAndThirdShift);
    const __m256i secondAndFourth =
        _mm256_mullo_epi16(_mm256_and_si256(lanes, constants.secondAndFourthMask), constants.secondAndFourthShift);
    const __m256i values = _mm256_or_si256(firstAndThird, secondAndFourth);

    // 0..51 -> 0, 52..63 -> 1..12; then one more for every value from 26 on.
    __m256i range = _mm256_subs_epu8(values, constants.fiftyOne);
    range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(values, constants.twentyFive));
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(constants.offsets, range));
}

inline void Store(char* out, __m256i characters) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
}

// ---------------------------------------------------------------- decoding

// The SSSE3 decoder's lookups (see base64_ssse3.cpp), in each 128-bit half.
struct DecodeLanes {
    using Vector = __m256i;
    static constexpr std::size_t kCharacters = 32;

    struct Constants {
        __m256i lowClasses;
        __m256i highClasses;
        __m256i offsets;
        __m256i special63;
        __m256i lowNibble;
        __m256i pairWeights;
        __m256i groupWeights;
        __m256i packBytes;
    };

    static __m256i Broadcast(const unsigned char (&table)[16]) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }

    static Constants MakeConstants(const Base64Symbols& symbols) {
        return Constants{
            Broadcast(symbols.vector.decodeLowClasses),
            Broadcast(symbols.vector.decodeHighClasses),
            Broadcast(symbols.vector.decodeOffsets),
            _mm256_set1_epi8(symbols.value63),
            _mm256_set1_epi8(0x0F),
            _mm256_set1_epi32(0x01400140),
            _mm256_set1_epi32(0x00011000),
            _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1))};
    }

    static __m256i Load(const unsigned char* in) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)); }

    static __m256i Values(__m256i characters, const Constants& k, __m256i& classes) {
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(characters, 4), k.lowNibble);
        const __m256i row = _mm256_andnot_si256(_mm256_cmpeq_epi8(characters, k.special63), high);
        const __m256i shifted = _mm256_add_epi8(characters, _mm256_shuffle_epi8(k.offsets, row));
        classes = _mm256_and_si256(_mm256_shuffle_epi8(k.lowClasses, characters),
                                   _mm256_shuffle_epi8(k.highClasses, high));
        return _mm256_sign_epi8(shifted, classes);
    }

    static bool HasPadding(__m256i classes) { return _mm256_movemask_epi8(classes) != 0; }

    static bool EitherHasPadding(__m256i classesA, __m256i classesB) {
        return _mm256_movemask_epi8(_mm256_or_si256(classesA, classesB)) != 0;
    }

    // 24 bytes: the low 12 bytes of each 128-bit half.
    static __m256i Pack(__m256i values, const Constants& k) {
        const __m256i pairs = _mm256_maddubs_epi16(values, k.pairWeights);
        const __m256i groups = _mm256_madd_epi16(pairs, k.groupWeights);
        return _mm256_shuffle_epi8(groups, k.packBytes);
    }

    static void StoreWithScratch(char* out, __m256i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }

    static void StoreExact(char* out, __m256i bytes) {
        StoreTwelve(out, _mm256_castsi256_si128(bytes));
        StoreTwelve(out + 12, _mm256_extracti128_si256(bytes, 1));
    }

    static void StoreTwelve(char* out, __m128i bytes) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        std::memcpy(out + 8, &last, 4);
    }
};

}  // namespace

std::size_t Base64EncodeAvx2(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols) {
    // Too short for one block; the SSSE3 kernel sets up for less.
    if (length < 28) return Base64EncodeSsse3(in, length, out, symbols);
    const EncodeConstants constants = MakeEncodeConstants(symbols);
    // The first block cannot look behind its groups; the others load from
    // four bytes before them, which fills both halves with one load.
    Store(out, EncodeBlock(LoadGroups(in), constants.spread, constants));
    std::size_t done = 24;
    char* to = out + 32;
    for (; length - done >= 52; done += 48, to += 64) {
        const __m256i a = EncodeBlock(LoadGroupsBehind(in + done), constants.spreadBehind, constants);
        const __m256i b = EncodeBlock(LoadGroupsBehind(in + done + 24), constants.spreadBehind, constants);
        Store(to, a);
        Store(to + 32, b);
    }
    if (length - done >= 28) {
        Store(to, EncodeBlock(LoadGroupsBehind(in + done), constants.spreadBehind, constants));
        done += 24;
        to += 32;
    }
    // The last one to nine groups: one or two more blocks that end with them
    // and start among groups already written, which they write again
    // unchanged.
    const std::size_t end = done + (length - done) / 3 * 3;
    if (end == done) return done;
    if (end >= 28) {
        if (end - done > 24) {
            Store(out + end / 3 * 4 - 36, EncodeBlock(LoadLastGroups(in + end - 27), constants.spreadLast, constants));
        }
        Store(out + end / 3 * 4 - 32, EncodeBlock(LoadLastGroups(in + end - 24), constants.spreadLast, constants));
    } else {
        Base64EncodeScalar(in + done, end - done, to, symbols);
    }
    return end;
}

std::size_t Base64DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base64Symbols& symbols) {
    // Too short for one block; the SSSE3 kernel sets up for less.
    if (length < DecodeLanes::kCharacters) return Base64DecodeSsse3(in, length, out, written, symbols);
    return DecodeBlocks<DecodeLanes>(in, length, out, written, symbols);
}

}  // namespace tessora
