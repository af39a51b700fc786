// SSSE3 Base64 kernels: 12 bytes become 16 characters per step, and 16
// characters become 12 bytes. Built with -mssse3 and called only where the
// processor has it, so everything here has internal linkage (see
// common/bulk_kernels.h).
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base64/base64_kernels.h"
#include "base64/base64_vector_decode.h"

namespace tessora {

namespace {

// ---------------------------------------------------------------- encoding

struct EncodeConstants {
    __m128i spread;        // three bytes a b c of a group to b a c b
    __m128i spreadBehind;  // the same, for groups that start 4 bytes in
    __m128i firstAndThirdMask;
    __m128i firstAndThirdShift;
    __m128i secondAndFourthMask;
    __m128i secondAndFourthShift;
    __m128i fiftyOne;
    __m128i twentyFive;
    __m128i offsets;  // added to a symbol value, indexed by its range
};

// Hides a constant from the optimiser. Clang turns a multiply by powers of
// two into two shifts and a blend, three instructions for one.
inline __m128i Opaque(__m128i value) {
    __asm__("" : "+x"(value));
    return value;
}

inline __m128i Load(const void* in) { return _mm_loadu_si128(static_cast<const __m128i*>(in)); }

inline void Store(void* out, __m128i data) { _mm_storeu_si128(static_cast<__m128i*>(out), data); }

EncodeConstants MakeEncodeConstants(const Base64Symbols& symbols) {
    // The offsets of Base64VectorTables, built here from the two specials:
    // loaded from the table, they leave GCC one register short in the
    // four-block loop, which then runs 5% slower.
    const char toSpecial62 = static_cast<char>(static_cast<unsigned char>(symbols.value62) - 62u);
    const char toSpecial63 = static_cast<char>(static_cast<unsigned char>(symbols.value63) - 63u);
    return EncodeConstants{_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10),
                           _mm_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14),
                           _mm_set1_epi32(0x0FC0FC00),
                           _mm_set1_epi32(0x04000040),
                           _mm_set1_epi32(0x003F03F0),
                           Opaque(_mm_set1_epi32(0x01000010)),
                           _mm_set1_epi8(51),
                           _mm_set1_epi8(25),
                           _mm_setr_epi8('A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, toSpecial62, toSpecial63, 0, 0)};
}

// Four groups, which `spread` picks from `bytes`, to sixteen characters.
inline __m128i EncodeBlock(__m128i bytes, __m128i spread, const EncodeConstants& constants) {
    // Each 32-bit lane holds one group as b a c b: its low 16 bits are a:b
    // (first symbol in bits 10..15, second in 4..9) and its high 16 bits b:c
    // (third in 6..11, fourth in 0..5). A multiply per 16-bit half moves
    // each symbol to the bottom of its own byte.
    const __m128i lanes = _mm_shuffle_epi8(bytes, spread);
    const __m128i firstAndThird =
        _mm_mulhi_epu16(_mm_and_si128(lanes, constants.firstAndThirdMask), constants.firstAndThirdShift);
    const __m128i secondAndFourth =
        _mm_mullo_epi16(_mm_and_si128(lanes, constants.secondAndFourthMask), constants.secondAndFourthShift);
    const __m128i values = _mm_or_si128(firstAndThird, secondAndFourth);

    // 0..51 -> 0, 52..63 -> 1..12; then one more for every value from 26 on.
    __m128i range = _mm_subs_epu8(values, constants.fiftyOne);
    range = _mm_sub_epi8(range, _mm_cmpgt_epi8(values, constants.twentyFive));
    return _mm_add_epi8(values, _mm_shuffle_epi8(constants.offsets, range));
}

// ---------------------------------------------------------------- decoding

// A character's high nibble picks the offset that takes it to its value;
// whether it is a symbol at all is told by class bits, one lookup by each
// nibble, which share a bit only for a symbol (see Base64VectorTables).
struct DecodeLanes {
    using Vector = __m128i;
    static constexpr std::size_t kCharacters = 16;

    struct Constants {
        __m128i lowClasses;   // by low nibble
        __m128i highClasses;  // by high nibble
        __m128i offsets;      // by row: the high nibble, or 0 for the 63rd character
        __m128i special63;
        __m128i lowNibble;
        __m128i pairWeights;   // first and third values times 64
        __m128i groupWeights;  // first pair times 4096
        __m128i packBytes;     // the three bytes of each lane, first byte first
    };

    static Constants MakeConstants(const Base64Symbols& symbols) {
        return Constants{Load(symbols.vector.decodeLowClasses),
                         Load(symbols.vector.decodeHighClasses),
                         Load(symbols.vector.decodeOffsets),
                         _mm_set1_epi8(symbols.value63),
                         _mm_set1_epi8(0x0F),
                         _mm_set1_epi32(0x01400140),
                         _mm_set1_epi32(0x00011000),
                         _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)};
    }

    static __m128i Load(const void* in) { return tessora::Load(in); }

    // The low lookup takes the character itself, so that from 0x80 on it
    // yields no class. The value is kept where the classes meet (a positive
    // byte unless "=", whose block never gets that far), 0 elsewhere.
    static __m128i Values(__m128i characters, const Constants& k, __m128i& classes) {
        const __m128i high = _mm_and_si128(_mm_srli_epi16(characters, 4), k.lowNibble);
        const __m128i row = _mm_andnot_si128(_mm_cmpeq_epi8(characters, k.special63), high);
        const __m128i shifted = _mm_add_epi8(characters, _mm_shuffle_epi8(k.offsets, row));
        classes = _mm_and_si128(_mm_shuffle_epi8(k.lowClasses, characters), _mm_shuffle_epi8(k.highClasses, high));
        return _mm_sign_epi8(shifted, classes);
    }

    static bool HasPadding(__m128i classes) { return _mm_movemask_epi8(classes) != 0; }

    static bool EitherHasPadding(__m128i classesA, __m128i classesB) {
        return _mm_movemask_epi8(_mm_or_si128(classesA, classesB)) != 0;
    }

    // Four 6-bit values per 32-bit lane to 24 bits, then to three bytes, in
    // the low 12 bytes.
    static __m128i Pack(__m128i values, const Constants& k) {
        const __m128i pairs = _mm_maddubs_epi16(values, k.pairWeights);
        const __m128i groups = _mm_madd_epi16(pairs, k.groupWeights);
        return _mm_shuffle_epi8(groups, k.packBytes);
    }

    static void StoreWithScratch(char* out, __m128i bytes) { Store(out, bytes); }

    static void StoreExact(char* out, __m128i bytes) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        std::memcpy(out + 8, &last, 4);
    }
};

}  // namespace

std::size_t Base64EncodeSsse3(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols) {
    // Too short for one block; a few groups are cheaper without the set-up.
    if (length < 16) return Base64EncodeScalar(in, length, out, symbols);
    const EncodeConstants constants = MakeEncodeConstants(symbols);
    // The first block cannot look behind its groups; the others load the
    // four bytes before them too, so that a load never reaches past the
    // groups it encodes.
    Store(out, EncodeBlock(Load(in), constants.spread, constants));
    std::size_t done = 12;
    char* to = out + 16;
    for (; length - done >= 48; done += 48, to += 64) {
        const __m128i a = EncodeBlock(Load(in + done - 4), constants.spreadBehind, constants);
        const __m128i b = EncodeBlock(Load(in + done + 8), constants.spreadBehind, constants);
        const __m128i c = EncodeBlock(Load(in + done + 20), constants.spreadBehind, constants);
        const __m128i d = EncodeBlock(Load(in + done + 32), constants.spreadBehind, constants);
        Store(to, a);
        Store(to + 16, b);
        Store(to + 32, c);
        Store(to + 48, d);
    }
    for (; length - done >= 12; done += 12, to += 16) {
        Store(to, EncodeBlock(Load(in + done - 4), constants.spreadBehind, constants));
    }
    // The last one to three groups: one more block that ends with them and
    // starts among groups already written, which it writes again unchanged.
    const std::size_t end = done + (length - done) / 3 * 3;
    if (end == done) return done;
    if (end >= 16) {
        Store(out + end / 3 * 4 - 16, EncodeBlock(Load(in + end - 16), constants.spreadBehind, constants));
    } else {
        Base64EncodeScalar(in + done, end - done, to, symbols);
    }
    return end;
}

std::size_t Base64DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                              const Base64Symbols& symbols) {
    // Too short for one block; a few groups are cheaper without the set-up.
    if (length < DecodeLanes::kCharacters) return Base64DecodeScalar(in, length, out, written, symbols);
    return DecodeBlocks<DecodeLanes>(in, length, out, written, symbols);
}

}  // namespace tessora
