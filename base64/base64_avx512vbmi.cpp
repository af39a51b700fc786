// AVX-512 VBMI Base64 kernels: 48 bytes become 64 characters per step, and
// 64 characters become 48 bytes. The byte permutes of VBMI reach across the
// whole register, so one step needs no per-lane fix-ups: vpermb spreads the
// groups into 32-bit lanes, vpmultishiftqb cuts out the four 6-bit fields,
// and vpermb again looks all 64 symbols up in the alphabet at once;
// decoding looks characters up in a 128-byte table with vpermi2b. Built
// with the AVX-512 flags and called only where the processor has them, so
// everything here has internal linkage (see common/bulk_kernels.h).
//
// The groups at the end that do not fill a block are read and written with
// masked loads and stores, which touch no byte outside their mask, so the
// kernels take every whole group of any input, however short, and never
// reach past it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "base64/base64_kernels.h"
#include "common/avx512_byte_permutes.h"

namespace tessora {

namespace {

constexpr std::size_t kBlockBytes = 48;
constexpr std::size_t kBlockCharacters = 64;

// A full load of 64 bytes starting at a block's 48: the 16 after them are
// read and ignored, so a full load needs this many bytes left.
constexpr std::size_t kFullLoadBytes = 64;

inline __m512i Load(const void* from) { return _mm512_loadu_si512(from); }

// 0, 1, ..., 63.
constexpr ByteVector LaneNumbers() {
    ByteVector numbers{};
    for (unsigned lane = 0; lane < 64; ++lane) numbers.bytes[lane] = static_cast<unsigned char>(lane);
    return numbers;
}

constexpr ByteVector kLaneNumbers = LaneNumbers();

// The lanes of the first `count` bytes, count < 64, by a compare: a 64-bit
// shift in the 32-bit build takes both halves through memory, and the
// 64-bit mask load that follows cannot be forwarded from their two stores.
inline __mmask64 FirstLanes(std::size_t count) {
    return _mm512_cmplt_epu8_mask(_mm512_load_si512(kLaneNumbers.bytes),
                                  _mm512_set1_epi8(static_cast<char>(count)));
}

constexpr __mmask64 kBlockBytesMask = (__mmask64{1} << kBlockBytes) - 1;

// ---------------------------------------------------------------- encoding

// Lane i (32 bits) gets the bytes b a c b of group i, a b c being in[3i],
// in[3i + 1], in[3i + 2]. Its low half is then a:b as a 16-bit number, with
// the first symbol at bits 10..15 and the second at 4..9; its high half
// b:c, with the third at bits 6..11 and the fourth at 0..5.
constexpr ByteVector SpreadGroups() {
    ByteVector spread{};
    for (unsigned lane = 0; lane < 16; ++lane) {
        spread.bytes[4 * lane] = static_cast<unsigned char>(3 * lane + 1);
        spread.bytes[4 * lane + 1] = static_cast<unsigned char>(3 * lane);
        spread.bytes[4 * lane + 2] = static_cast<unsigned char>(3 * lane + 2);
        spread.bytes[4 * lane + 3] = static_cast<unsigned char>(3 * lane + 1);
    }
    return spread;
}

constexpr ByteVector kSpreadGroups = SpreadGroups();

// Where each output byte of a 64-bit lane (two groups) starts reading its
// 8 bits, from the positions above: 10, 4, 22, 16 for the lower group and 32
// more for the upper one. The two bits above each symbol are its
// neighbour's, and vpermb ignores them.
constexpr std::uint64_t kSymbolShifts = 0x3036242A1016040AULL;

struct EncodeConstants {
    __m512i spread;
    __m512i shifts;
    __m512i alphabet;
};

inline EncodeConstants MakeEncodeConstants(const Base64Symbols& symbols) {
    return EncodeConstants{_mm512_load_si512(kSpreadGroups.bytes),
                           _mm512_set1_epi64(static_cast<long long>(kSymbolShifts)), Load(symbols.alphabet)};
}

// Sixteen groups, in the low 48 bytes of `bytes`, to 64 characters.
inline __m512i EncodeBlock(__m512i bytes, const EncodeConstants& k) {
    const __m512i lanes = PermuteBytes(k.spread, bytes);
    const __m512i values = MultiShift(k.shifts, lanes);
    return PermuteBytes(values, k.alphabet);
}

// Four blocks a round while four full loads fit, then one at a time.
void EncodeFullBlocks(const unsigned char* in, std::size_t length, char* out, std::size_t& doneSoFar,
                      const EncodeConstants& k) {
    std::size_t done = doneSoFar;
    char* to = out + done / 3 * 4;
    for (; length - done >= 3 * kBlockBytes + kFullLoadBytes; done += 4 * kBlockBytes, to += 4 * kBlockCharacters) {
        const __m512i a = EncodeBlock(Load(in + done), k);
        const __m512i b = EncodeBlock(Load(in + done + kBlockBytes), k);
        const __m512i c = EncodeBlock(Load(in + done + 2 * kBlockBytes), k);
        const __m512i d = EncodeBlock(Load(in + done + 3 * kBlockBytes), k);
        _mm512_storeu_si512(to, a);
        _mm512_storeu_si512(to + kBlockCharacters, b);
        _mm512_storeu_si512(to + 2 * kBlockCharacters, c);
        _mm512_storeu_si512(to + 3 * kBlockCharacters, d);
    }
    for (; length - done >= kFullLoadBytes; done += kBlockBytes, to += kBlockCharacters) {
        _mm512_storeu_si512(to, EncodeBlock(Load(in + done), k));
    }
    doneSoFar = done;
}

// ---------------------------------------------------------------- decoding

// Output byte 3i + j is byte 2 - j of lane i, where packing left group i's
// 24 bits; the last 16 bytes are never stored.
constexpr ByteVector PackGroups() {
    ByteVector pack{};
    for (unsigned group = 0; group < 16; ++group) {
        for (unsigned j = 0; j < 3; ++j) pack.bytes[3 * group + j] = static_cast<unsigned char>(4 * group + 2 - j);
    }
    return pack;
}

constexpr ByteVector kPackGroups = PackGroups();

struct DecodeConstants {
    __m512i lowValues;   // of the characters 0x00..0x3F
    __m512i highValues;  // of the characters 0x40..0x7F
    __m512i padding;
    __m512i pairWeights;
    __m512i groupWeights;
    __m512i pack;
};

inline DecodeConstants MakeDecodeConstants(const Base64Symbols& symbols) {
    return DecodeConstants{Load(symbols.vector.decodeValues), Load(symbols.vector.decodeValues + 64),
                           _mm512_set1_epi8('='),
                           // The first symbol of each pair times 64 plus the
                           // second, then the first pair times 4096 plus the
                           // second.
                           _mm512_set1_epi32(0x01400140), _mm512_set1_epi32(0x00011000),
                           _mm512_load_si512(kPackGroups.bytes)};
}

// The symbol values of 64 characters: the table's entry for a character
// below 0x80 (0 if the alphabet does not hold it), and 0 for the others,
// whose lanes the sign bits mask out.
inline __m512i Values(__m512i characters, const DecodeConstants& k) {
    const __mmask64 ascii = _mm512_testn_epi8_mask(characters, _mm512_set1_epi8(static_cast<char>(0x80)));
    return _mm512_maskz_permutex2var_epi8(ascii, k.lowValues, characters, k.highValues);
}

inline __mmask64 Padding(__m512i characters, const DecodeConstants& k) {
    return _mm512_cmpeq_epi8_mask(characters, k.padding);
}

// 48 bytes, in the low 48 of the result.
inline __m512i Pack(__m512i values, const DecodeConstants& k) {
    const __m512i pairs = _mm512_maddubs_epi16(values, k.pairWeights);
    const __m512i groups = _mm512_madd_epi16(pairs, k.groupWeights);
    return PermuteBytes(k.pack, groups);
}

// Decodes whole blocks until one holds "=" or fewer than two blocks of
// characters are left. A block's 64-byte store writes 16 bytes of scratch
// past its output, for which the block of input after it leaves room. Out
// of line, because the scalar call for blocks with "=" in the same loop
// would make compilers keep the constants on the stack and reload them for
// every block.
[[gnu::noinline]] void DecodeFullBlocks(const unsigned char* in, std::size_t length, char* out,
                                        std::size_t& doneSoFar, std::size_t& producedSoFar,
                                        const DecodeConstants& constantsIn) {
    // A copy of its own, which the stores through `out` cannot alias.
    const DecodeConstants k = constantsIn;
    std::size_t done = doneSoFar;
    std::size_t produced = producedSoFar;
    while (length - done >= 3 * kBlockCharacters) {
        const __m512i a = Load(in + done);
        const __m512i b = Load(in + done + kBlockCharacters);
        if ((Padding(a, k) | Padding(b, k)) != 0) break;
        _mm512_storeu_si512(out + produced, Pack(Values(a, k), k));
        _mm512_storeu_si512(out + produced + kBlockBytes, Pack(Values(b, k), k));
        done += 2 * kBlockCharacters;
        produced += 2 * kBlockBytes;
    }
    while (length - done >= 2 * kBlockCharacters) {
        const __m512i characters = Load(in + done);
        if (Padding(characters, k) != 0) break;
        _mm512_storeu_si512(out + produced, Pack(Values(characters, k), k));
        done += kBlockCharacters;
        produced += kBlockBytes;
    }
    doneSoFar = done;
    producedSoFar = produced;
}

}  // namespace

std::size_t Base64EncodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out,
                                   const Base64Symbols& symbols) {
    const std::size_t groups = length / 3;
    if (groups == 0) return 0;
    const EncodeConstants k = MakeEncodeConstants(symbols);
    std::size_t done = 0;
    EncodeFullBlocks(in, length, out, done, k);
    // Fewer than 64 bytes are left: at most a whole block and a few groups
    // more, loaded and stored under masks.
    std::size_t left = groups - done / 3;
    char* to = out + done / 3 * 4;
    if (left >= kBlockBytes / 3) {
        const __m512i bytes = _mm512_maskz_loadu_epi8(kBlockBytesMask, in + done);
        _mm512_storeu_si512(to, EncodeBlock(bytes, k));
        done += kBlockBytes;
        to += kBlockCharacters;
        left -= kBlockBytes / 3;
    }
    if (left != 0) {
        const __m512i bytes = _mm512_maskz_loadu_epi8(FirstLanes(3 * left), in + done);
        _mm512_mask_storeu_epi8(to, FirstLanes(4 * left), EncodeBlock(bytes, k));
    }
    return groups * 3;
}

std::size_t Base64DecodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                                   const Base64Symbols& symbols) {
    // A special of 0x80 or above, which neither of the library's alphabets
    // has, is beyond the 128-byte table; the AVX2 kernel places it or hands
    // the input on.
    if (!symbols.vector.decodeValuesComplete) return Base64DecodeAvx2(in, length, out, written, symbols);
    const DecodeConstants k = MakeDecodeConstants(symbols);
    std::size_t done = 0;
    std::size_t produced = 0;
    // The block loop stops at a block with "=" and before the last block;
    // that block, the last one and the groups after it are taken here one
    // at a time, under masks. A block with "=" goes to the scalar kernel,
    // which knows which bytes it suppresses; the output closes up behind it.
    for (;;) {
        if (length - done >= 2 * kBlockCharacters) DecodeFullBlocks(in, length, out, done, produced, k);
        const std::size_t left = (length - done) / 4 * 4;
        if (left == 0) break;
        const std::size_t characters = left < kBlockCharacters ? left : kBlockCharacters;
        const __m512i text = characters == kBlockCharacters
                                 ? Load(in + done)
                                 : _mm512_maskz_loadu_epi8(FirstLanes(characters), in + done);
        if (Padding(text, k) != 0) {
            std::size_t scalarBytes = 0;
            Base64DecodeScalar(in + done, characters, out + produced, &scalarBytes, symbols);
            produced += scalarBytes;
        } else {
            const __mmask64 bytes = characters == kBlockCharacters ? kBlockBytesMask : FirstLanes(characters / 4 * 3);
            _mm512_mask_storeu_epi8(out + produced, bytes, Pack(Values(text, k), k));
            produced += characters / 4 * 3;
        }
        done += characters;
    }
    *written += produced;
    return done;
}

}  // namespace tessora
