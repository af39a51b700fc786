// SSSE3 Base64 kernels: 12 bytes become 16 characters per step, and 16
// characters become 12 bytes. Built with -mssse3 and called only where the
// processor has it, so everything here stays in this file.
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base64/base64_kernels.h"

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

EncodeConstants MakeEncodeConstants(const Base64Symbols& symbols) {
    // Range 0 holds "A".."Z", 1 "a".."z", 2..11 "0".."9", 12 and 13 the two
    // specials; the offset takes a value of the range to its character.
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
// nibble, which share a bit only for a symbol. The 63rd character is moved
// to row 0, which holds no symbol, so that it gets an offset of its own; the
// 62nd must have a row without letters or digits, 1 or 2, to itself. "="
// alone gets the sign bit, so that the classes also tell where it is.
struct DecodeConstants {
    __m128i lowClasses;   // by low nibble
    __m128i highClasses;  // by high nibble
    __m128i offsets;      // by row: the high nibble, or 0 for the 63rd character
    __m128i special63;
    __m128i lowNibble;
    __m128i pairWeights;   // first and third values times 64
    __m128i groupWeights;  // first pair times 4096
    __m128i packBytes;     // the three bytes of each lane, first byte first
    bool usable;
};

// Sets `bits` in the entry of `table` at `position` (0..15).
inline __m128i WithBits(__m128i table, unsigned position, unsigned bits) {
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i here = _mm_cmpeq_epi8(positions, _mm_set1_epi8(static_cast<char>(position)));
    return _mm_or_si128(table, _mm_and_si128(here, _mm_set1_epi8(static_cast<char>(bits))));
}

DecodeConstants MakeDecodeConstants(const Base64Symbols& symbols) {
    // Classes: 1 for "0".."9" (high nibble 3, low 0..9), 2 for "A".."O" and
    // "a".."o" (4 and 6, low 1..15), 4 for "P".."Z" and "p".."z" (5 and 7,
    // low 0..10); 8 for the 62nd character and 16 for the 63rd, in their
    // rows; 0x80 for "=" (3, 13). Built in registers, as a few patched
    // constants, because short inputs pay for this on every call.
    __m128i lowClasses = _mm_setr_epi8(1 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4,
                                       1 | 2 | 4, 1 | 2 | 4, 1 | 2 | 4, 2 | 4, 2, 2, static_cast<char>(0x80 | 2), 2, 2);
    __m128i highClasses = _mm_setr_epi8(0, 0, 0, static_cast<char>(0x80 | 1), 2, 4, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    __m128i offsets = _mm_setr_epi8(0, 0, 0, 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0);
    const unsigned value62 = static_cast<unsigned char>(symbols.value62);
    const unsigned value63 = static_cast<unsigned char>(symbols.value63);
    const unsigned row62 = value62 >> 4;
    const unsigned row63 = value63 >> 4;
    const bool letterOrDigit63 = (value63 >= '0' && value63 <= '9') || (value63 >= 'A' && value63 <= 'Z') ||
                                 (value63 >= 'a' && value63 <= 'z');
    const bool usable = (row62 == 1 || row62 == 2) && value63 < 0x80 && !letterOrDigit63 && value62 != value63;
    if (usable) {
        lowClasses = WithBits(WithBits(lowClasses, value62 & 0x0F, 8), value63 & 0x0F, 16);
        highClasses = WithBits(WithBits(highClasses, row62, 8), row63, 16);
        // Rows 0, 1 and 2 hold no offset yet.
        offsets = WithBits(WithBits(offsets, row62, (62 - value62) & 0xFF), 0, (63 - value63) & 0xFF);
    }
    return DecodeConstants{lowClasses,
                           highClasses,
                           offsets,
                           _mm_set1_epi8(symbols.value63),
                           _mm_set1_epi8(0x0F),
                           _mm_set1_epi32(0x01400140),
                           _mm_set1_epi32(0x00011000),
                           _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1),
                           usable};
}

// Sixteen characters to their symbol values, 0 for a character outside the
// alphabet; `classes` has its sign bit set exactly where "=" stands.
inline __m128i DecodeValues(__m128i characters, const DecodeConstants& constants, __m128i& classes) {
    const __m128i high = _mm_and_si128(_mm_srli_epi16(characters, 4), constants.lowNibble);
    const __m128i row = _mm_andnot_si128(_mm_cmpeq_epi8(characters, constants.special63), high);
    const __m128i shifted = _mm_add_epi8(characters, _mm_shuffle_epi8(constants.offsets, row));
    // The low lookup takes the character itself, so that from 0x80 on it
    // yields no class.
    classes =
        _mm_and_si128(_mm_shuffle_epi8(constants.lowClasses, characters), _mm_shuffle_epi8(constants.highClasses, high));
    // The value where the classes meet (a positive byte unless "=", whose
    // block never gets here), 0 elsewhere.
    return _mm_sign_epi8(shifted, classes);
}

// Four 6-bit values per 32-bit lane to 24 bits, then to three bytes, in the
// low 12 bytes.
inline __m128i PackValues(__m128i values, const DecodeConstants& constants) {
    const __m128i pairs = _mm_maddubs_epi16(values, constants.pairWeights);
    const __m128i groups = _mm_madd_epi16(pairs, constants.groupWeights);
    return _mm_shuffle_epi8(groups, constants.packBytes);
}

// Writes exactly 12 bytes.
inline void StoreTwelve(char* out, __m128i bytes) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(out + 8, &last, 4);
}

inline __m128i Load(const void* in) { return _mm_loadu_si128(static_cast<const __m128i*>(in)); }

inline void Store(void* out, __m128i data) { _mm_storeu_si128(static_cast<__m128i*>(out), data); }

// Decodes pairs of blocks until a pair holds "=", fewer than 32 characters
// are left or the scratch bytes of the stores would no longer fit. Out of
// line, because a call in the same loop (the scalar kernel, for blocks with
// "=") makes compilers keep the constants on the stack and reload them for
// every block.
[[gnu::noinline]] void DecodeRun(const unsigned char* in, std::size_t length, char* out, std::size_t room,
                                 std::size_t& doneSoFar, std::size_t& producedSoFar,
                                 const DecodeConstants& constantsIn) {
    // A copy of its own, which the stores through `out` cannot alias.
    const DecodeConstants constants = constantsIn;
    std::size_t done = doneSoFar;
    std::size_t produced = producedSoFar;
    while (length - done >= 32 && room - produced >= 28) {
        const __m128i a = Load(in + done);
        const __m128i b = Load(in + done + 16);
        __m128i classesA;
        __m128i classesB;
        const __m128i valuesA = DecodeValues(a, constants, classesA);
        const __m128i valuesB = DecodeValues(b, constants, classesB);
        if (_mm_movemask_epi8(_mm_or_si128(classesA, classesB)) != 0) break;
        Store(out + produced, PackValues(valuesA, constants));
        Store(out + produced + 12, PackValues(valuesB, constants));
        done += 32;
        produced += 24;
    }
    doneSoFar = done;
    producedSoFar = produced;
}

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
    if (length < 16) return Base64DecodeScalar(in, length, out, written, symbols);
    const DecodeConstants constants = MakeDecodeConstants(symbols);
    // Specials that the lookups cannot place, which neither of the
    // library's alphabets has: the scalar kernel serves any table.
    if (!constants.usable) return Base64DecodeScalar(in, length, out, written, symbols);
    const std::size_t room = length / 4 * 3;
    std::size_t done = 0;
    std::size_t produced = 0;
    // A block with "=" goes to the scalar kernel, which knows which bytes it
    // suppresses; the output closes up behind it.
    const auto decodeOne = [&](__m128i characters) {
        __m128i classes;
        const __m128i values = DecodeValues(characters, constants, classes);
        if (_mm_movemask_epi8(classes) != 0) {
            std::size_t scalarBytes = 0;
            Base64DecodeScalar(in + done, 16, out + produced, &scalarBytes, symbols);
            produced += scalarBytes;
        } else if (room - produced >= 16) {
            Store(out + produced, PackValues(values, constants));
            produced += 12;
        } else {
            StoreTwelve(out + produced, PackValues(values, constants));
            produced += 12;
        }
        done += 16;
    };
    // Two blocks at a time while the scratch bytes of their stores fit; a
    // pair with "=" goes block by block.
    while (length - done >= 32 && room - produced >= 28) {
        DecodeRun(in, length, out, room, done, produced, constants);
        if (length - done < 32 || room - produced < 28) break;
        decodeOne(Load(in + done));
        decodeOne(Load(in + done));
    }
    while (length - done >= 16) decodeOne(Load(in + done));
    // The last one to three groups: one more block that ends with them and
    // starts among groups already decoded. Without "=" in it, those groups
    // wrote three bytes each just before `produced`, which it writes again
    // unchanged; with "=", the scalar kernel takes the new groups alone.
    const std::size_t end = done + (length - done) / 4 * 4;
    if (end != done) {
        const std::size_t through = produced + (end - done) / 4 * 3;
        __m128i classes;
        const __m128i values = DecodeValues(Load(in + end - 16), constants, classes);
        if (_mm_movemask_epi8(classes) != 0) {
            std::size_t scalarBytes = 0;
            Base64DecodeScalar(in + done, end - done, out + produced, &scalarBytes, symbols);
            produced += scalarBytes;
        } else {
            if (room - through >= 4) {
                Store(out + through - 12, PackValues(values, constants));
            } else {
                StoreTwelve(out + through - 12, PackValues(values, constants));
            }
            produced = through;
        }
        done = end;
    }
    *written += produced;
    return done;
}

}  // namespace tessora
