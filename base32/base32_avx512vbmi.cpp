// AVX-512 VBMI Base32 kernels: 40 bytes become 64 characters per step, and
// 64 characters become 40 bytes. The byte permutes of VBMI reach across the
// whole register, so a step needs no per-lane fix-ups: encoding spreads the
// eight 5-byte groups into the eight 64-bit lanes with vpermb, cuts the
// eight 5-bit fields of each out with vpmultishiftqb and looks all 64 up in
// the alphabet with one more vpermb; decoding looks characters up in a
// 128-entry table with vpermi2b, joins the values with multiply-adds and
// gathers the 40 bytes with vpermb.
//
// Built with the AVX-512 flags and called only where the processor has
// them, so everything here has internal linkage (see common/bulk_kernels.h).
// Partial blocks are read and written with masked loads and stores, which
// touch no byte outside their mask: the kernels take every whole group of
// any input, however short, and never reach past it or past their room.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "base32/base32_kernels.h"
#include "common/avx512_byte_permutes.h"

namespace tessora {

namespace {

// The codec's one alphabet; the kernel header says these kernels are built
// for it and no other.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr std::size_t kGroupBytes = 5;
constexpr std::size_t kGroupCharacters = 8;
constexpr std::size_t kBlockGroups = 8;
constexpr std::size_t kBlockBytes = kGroupBytes * kBlockGroups;
constexpr std::size_t kBlockCharacters = kGroupCharacters * kBlockGroups;
constexpr std::size_t kVectorBytes = 64;

// The low `count` bits set, for the masked loads and stores of a partial
// block; count is 1 to 64.
inline std::uint64_t LowBits(std::size_t count) { return ~std::uint64_t{0} >> (64 - count); }

inline __m512i Load(const ByteVector& vector) { return _mm512_loadu_si512(vector.bytes); }

// The zero-masking form with every lane selected, as PermuteBytes is.
inline __m512i ShiftLanesLeft48(__m512i lanes) { return _mm512_maskz_slli_epi64(0xFF, lanes, 48); }

// Encoding. Lane g receives group g as a little-endian 40-bit number, its
// first byte on top, which is the bit order of Base32: character j of the
// group is then the five bits at 35 - 5j. The three bytes above the number
// are copies of the group's first byte, and the fields cut out of a lane
// carry three stray bits above their five; vpermb reads only six bits of an
// index, and the alphabet, written twice, absorbs the sixth.
constexpr ByteVector MakeGroupPlacement() {
    ByteVector placement{};
    for (std::size_t g = 0; g < kBlockGroups; ++g) {
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t fromTop = k < kGroupBytes ? kGroupBytes - 1 - k : 0;
            placement.bytes[8 * g + k] = static_cast<unsigned char>(kGroupBytes * g + fromTop);
        }
    }
    return placement;
}

constexpr ByteVector MakeFieldOffsets() {
    ByteVector offsets{};
    for (std::size_t i = 0; i < kVectorBytes; ++i) {
        offsets.bytes[i] = static_cast<unsigned char>(35 - 5 * (i % kGroupCharacters));
    }
    return offsets;
}

constexpr ByteVector MakeAlphabetTwice() {
    ByteVector alphabet{};
    for (std::size_t i = 0; i < kVectorBytes; ++i) alphabet.bytes[i] = static_cast<unsigned char>(kAlphabet[i % 32]);
    return alphabet;
}

constexpr ByteVector kGroupPlacement = MakeGroupPlacement();
constexpr ByteVector kFieldOffsets = MakeFieldOffsets();
constexpr ByteVector kAlphabetTwice = MakeAlphabetTwice();

// Three constants for the whole loop: few enough for the eight vector
// registers of 32-bit code.
struct EncodeConstants {
    __m512i placement;
    __m512i offsets;
    __m512i alphabet;
};

inline EncodeConstants MakeEncodeConstants() {
    return EncodeConstants{Load(kGroupPlacement), Load(kFieldOffsets), Load(kAlphabetTwice)};
}

// 40 bytes at the bottom of `bytes` to 64 characters.
inline __m512i EncodeBlock(__m512i bytes, const EncodeConstants& k) {
    const __m512i groups = PermuteBytes(k.placement, bytes);
    const __m512i fields = MultiShift(k.offsets, groups);
    return PermuteBytes(fields, k.alphabet);
}

// Decoding. The table gives each character below 0x80 its value, 0 where
// the alphabet lacks it; vpermi2b reads seven bits of an index, so the
// lanes of 0x80 and above, which would alias those below, are zeroed by
// mask. "=" gets 0x80, which no value has: one test of bit 7 finds the
// blocks that go to the scalar kernel, which knows which bytes it
// suppresses.
constexpr unsigned char kPaddingFlag = 0x80;

struct alignas(64) SymbolTable {
    ByteVector low;   // characters 0x00 to 0x3F
    ByteVector high;  // characters 0x40 to 0x7F
};

constexpr SymbolTable MakeSymbolTable() {
    SymbolTable table{};
    for (std::size_t value = 0; value < 32; ++value) {
        const auto character = static_cast<unsigned char>(kAlphabet[value]);
        ByteVector& half = character < kVectorBytes ? table.low : table.high;
        half.bytes[character % kVectorBytes] = static_cast<unsigned char>(value);
    }
    table.low.bytes[static_cast<unsigned char>('=')] = kPaddingFlag;
    return table;
}

// Lane g of the packed block holds group g's bytes 0, 1 in its bytes 2, 1,
// and bytes 2, 3, 4 in its bytes 6, 5, 4 (see PackBlock); this gathers them
// into 40 consecutive bytes.
constexpr ByteVector MakeOutputBytes() {
    constexpr unsigned char kLaneByte[kGroupBytes] = {2, 1, 6, 5, 4};
    ByteVector gather{};
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
        gather.bytes[i] = static_cast<unsigned char>(8 * (i / kGroupBytes) + kLaneByte[i % kGroupBytes]);
    }
    return gather;
}

constexpr SymbolTable kSymbolTable = MakeSymbolTable();
constexpr ByteVector kOutputBytes = MakeOutputBytes();

struct DecodeConstants {
    __m512i lowTable;
    __m512i highTable;
    __m512i pairMultipliers;
    __m512i halfMultipliers;
    __m512i outputBytes;
};

inline DecodeConstants MakeDecodeConstants() {
    DecodeConstants constants;
    constants.lowTable = Load(kSymbolTable.low);
    constants.highTable = Load(kSymbolTable.high);
    // Character pairs to 10-bit words; the first of a pair is the even, low
    // byte and takes the high bits.
    constants.pairMultipliers = _mm512_set1_epi16(1 << 8 | 32);
    // Word pairs to 32-bit lanes: the first half-group shifted left by 4, so
    // that its 20 bits end on a byte boundary, the second unshifted, starting
    // on one. Only one output byte then holds bits of both.
    constants.halfMultipliers = _mm512_set1_epi64(static_cast<long long>(
        std::uint64_t{16384} | std::uint64_t{16} << 16 | std::uint64_t{1024} << 32 | std::uint64_t{1} << 48));
    constants.outputBytes = Load(kOutputBytes);
    return constants;
}

// The 5-bit values of 64 characters, with bit 7 set where one is "=". The
// lanes below 0x80 are those that compare, as signed bytes, at least 0.
inline __m512i SymbolValues(__m512i characters, const DecodeConstants& k) {
    const __mmask64 below0x80 = _mm512_cmpge_epi8_mask(characters, _mm512_setzero_si512());
    return _mm512_maskz_permutex2var_epi8(below0x80, k.lowTable, characters, k.highTable);
}

// Tested in a mask register: 32-bit code would otherwise move the 64-bit
// mask through memory into two general registers.
inline bool HasPadding(__m512i values) {
    const __mmask64 flags = _mm512_movepi8_mask(values);
    return _kortestz_mask64_u8(flags, flags) == 0;
}

// 64 values to 40 bytes, at the bottom of the result.
inline __m512i PackBlock(__m512i values, const DecodeConstants& k) {
    const __m512i pairs = _mm512_maddubs_epi16(values, k.pairMultipliers);
    const __m512i halves = _mm512_madd_epi16(pairs, k.halfMultipliers);
    // Merges the low 4 bits of the first half-group, now the top of lane
    // byte 0, into byte 6, which holds the top 4 bits of the second.
    const __m512i merged = _mm512_or_si512(halves, ShiftLanesLeft48(halves));
    return PermuteBytes(k.outputBytes, merged);
}

inline __m512i LoadFull(const unsigned char* p) { return _mm512_loadu_si512(p); }

inline void StoreFull(void* p, __m512i v) { _mm512_storeu_si512(p, v); }

// The 40 bytes of a whole block where a full store has no room, as the
// last block of most inputs is: ordinary 32- and 8-byte stores in place of
// a masked one.
inline void StoreBlockBytes(char* out, __m512i bytes) {
    const __m256i low = _mm512_maskz_extracti64x4_epi64(0xF, bytes, 0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 32), _mm512_maskz_extracti32x4_epi32(0xF, bytes, 2));
}

// The `count` characters at `in` hold "="; the scalar kernel decodes them.
std::size_t DecodeByScalar(const unsigned char* in, std::size_t count, char* out, const Base32Symbols& symbols) {
    std::size_t written = 0;
    Base32DecodeScalar(in, count, out, &written, symbols);
    return written;
}

// `groups` whole groups (1 to 8) at `in`; returns the bytes written at
// `out`, which has room for all of them.
inline std::size_t DecodeGroups(const unsigned char* in, std::size_t groups, char* out, char* outEnd,
                                const DecodeConstants& k, const Base32Symbols& symbols) {
    const std::size_t count = groups * kGroupCharacters;
    const __m512i values = SymbolValues(_mm512_maskz_loadu_epi8(LowBits(count), in), k);
    if (HasPadding(values)) return DecodeByScalar(in, count, out, symbols);
    const __m512i bytes = PackBlock(values, k);
    const std::size_t produced = groups * kGroupBytes;
    if (static_cast<std::size_t>(outEnd - out) >= kVectorBytes) {
        StoreFull(out, bytes);
    } else if (produced == kBlockBytes) {
        StoreBlockBytes(out, bytes);
    } else {
        _mm512_mask_storeu_epi8(out, LowBits(produced), bytes);
    }
    return produced;
}

}  // namespace

std::size_t Base32EncodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, const Base32Symbols&) {
    const EncodeConstants k = MakeEncodeConstants();
    std::size_t position = 0;
    // Three blocks a round. Full loads read 24 bytes beyond the block they
    // encode; what is too short for one goes through masked loads and stores.
    while (length - position >= 2 * kBlockBytes + kVectorBytes) {
        const __m512i c0 = EncodeBlock(LoadFull(in + position), k);
        const __m512i c1 = EncodeBlock(LoadFull(in + position + kBlockBytes), k);
        const __m512i c2 = EncodeBlock(LoadFull(in + position + 2 * kBlockBytes), k);
        StoreFull(out, c0);
        StoreFull(out + kBlockCharacters, c1);
        StoreFull(out + 2 * kBlockCharacters, c2);
        position += 3 * kBlockBytes;
        out += 3 * kBlockCharacters;
    }
    for (;;) {
        const std::size_t groups = (length - position) / kGroupBytes;
        if (groups == 0) break;
        if (groups < kBlockGroups || length - position < kVectorBytes) {
            const std::size_t taken = groups < kBlockGroups ? groups : kBlockGroups;
            const __m512i bytes = _mm512_maskz_loadu_epi8(LowBits(taken * kGroupBytes), in + position);
            _mm512_mask_storeu_epi8(out, LowBits(taken * kGroupCharacters), EncodeBlock(bytes, k));
            position += taken * kGroupBytes;
            out += taken * kGroupCharacters;
        } else {
            StoreFull(out, EncodeBlock(LoadFull(in + position), k));
            position += kBlockBytes;
            out += kBlockCharacters;
        }
    }
    return position;
}

std::size_t Base32DecodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                                   const Base32Symbols& symbols) {
    const DecodeConstants k = MakeDecodeConstants();
    char* const outEnd = out + length / kGroupCharacters * kGroupBytes;
    char* const start = out;
    std::size_t position = 0;
    // Two blocks per round, stored whole: the second store reaches 24 bytes
    // past the round's 80. Text without "=" takes one test per round; a
    // round that holds "=" leaves the inner loop, so that the call it makes
    // does not force the loop's constants to be reloaded on every round.
    constexpr std::size_t kRoomForRound = kBlockBytes + kVectorBytes;
    for (;;) {
        while (length - position >= 2 * kBlockCharacters && static_cast<std::size_t>(outEnd - out) >= kRoomForRound) {
            const __m512i v0 = SymbolValues(LoadFull(in + position), k);
            const __m512i v1 = SymbolValues(LoadFull(in + position + kBlockCharacters), k);
            if (HasPadding(_mm512_or_si512(v0, v1))) break;
            StoreFull(out, PackBlock(v0, k));
            StoreFull(out + kBlockBytes, PackBlock(v1, k));
            position += 2 * kBlockCharacters;
            out += 2 * kBlockBytes;
        }
        if (length - position < 2 * kBlockCharacters || static_cast<std::size_t>(outEnd - out) < kRoomForRound) {
            break;
        }
        out += DecodeGroups(in + position, kBlockGroups, out, outEnd, k, symbols);
        out += DecodeGroups(in + position + kBlockCharacters, kBlockGroups, out, outEnd, k, symbols);
        position += 2 * kBlockCharacters;
    }
    for (;;) {
        const std::size_t groups = (length - position) / kGroupCharacters;
        if (groups == 0) break;
        const std::size_t taken = groups < kBlockGroups ? groups : kBlockGroups;
        out += DecodeGroups(in + position, taken, out, outEnd, k, symbols);
        position += taken * kGroupCharacters;
    }
    *written += static_cast<std::size_t>(out - start);
    return position;
}

}  // namespace tessora
