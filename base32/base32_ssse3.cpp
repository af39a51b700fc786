// SSSE3 bulk kernels: two 5-byte groups (16 characters) per 128-bit step,
// the steps of base32_vector_steps.h. Built with -mssse3 and called only
// where the processor has it, so everything here has internal linkage (see
// common/bulk_kernels.h).
#include <tmmintrin.h>

#include <cstddef>

#include "base32/base32_kernels.h"
#include "base32/base32_vector_steps.h"

namespace tessora {

std::size_t Base32EncodeSsse3(const unsigned char* in, std::size_t length, char* out, const Base32Symbols&) {
    const EncodeConstants128 k = MakeEncodeConstants128(0);
    std::size_t position = 0;
    // A step loads 16 bytes to use 10, so the last load of a round of four
    // reaches 46 bytes ahead.
    while (length - position >= 46) {
        const __m128i c0 = EncodeTwoGroups(Load128(in + position), k);
        const __m128i c1 = EncodeTwoGroups(Load128(in + position + 10), k);
        const __m128i c2 = EncodeTwoGroups(Load128(in + position + 20), k);
        const __m128i c3 = EncodeTwoGroups(Load128(in + position + 30), k);
        Store128(out, c0);
        Store128(out + 16, c1);
        Store128(out + 32, c2);
        Store128(out + 48, c3);
        position += 40;
        out += 64;
    }
    while (length - position >= 16) {
        Store128(out, EncodeTwoGroups(Load128(in + position), k));
        position += 10;
        out += 16;
    }
    // Two more groups fit in a 16-byte window that ends with them; it starts
    // 6 bytes back, in what was already consumed, unless nothing was.
    if (length - position >= 10 && position >= 6) {
        Store128(out, EncodeTwoGroups(Load128(in + position - 6), MakeEncodeConstants128(6)));
        position += 10;
    }
    return position;
}

std::size_t Base32DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                              const Base32Symbols& symbols) {
    const DecodeConstants128 k = MakeDecodeConstants128();
    const char* const outEnd = out + length / 8 * 5;
    char* const start = out;
    std::size_t position = 0;
    // Two blocks per round, whose 16-byte stores overlap by 6; text without
    // "=" takes one test per round. A round that holds "=" leaves the inner
    // loop, so that the call it makes does not force the loop's constants to
    // be rebuilt on every round.
    for (;;) {
        while (length - position >= 32 && outEnd - out >= 26) {
            const __m128i v0 = SymbolValues(Load128(in + position), k);
            const __m128i v1 = SymbolValues(Load128(in + position + 16), k);
            if (_mm_movemask_epi8(_mm_or_si128(v0, v1)) != 0) break;
            Store128(out, PackTwoGroups(v0, k));
            Store128(out + 10, PackTwoGroups(v1, k));
            position += 32;
            out += 20;
        }
        if (length - position < 32 || outEnd - out < 26) break;
        out += DecodeSixteen(in + position, out, outEnd, k, symbols);
        out += DecodeSixteen(in + position + 16, out, outEnd, k, symbols);
        position += 32;
    }
    while (length - position >= 16) {
        out += DecodeSixteen(in + position, out, outEnd, k, symbols);
        position += 16;
    }
    *written += static_cast<std::size_t>(out - start);
    return position;
}

}  // namespace tessora
