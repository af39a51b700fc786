#include <emmintrin.h>

#include <cstdint>

#include "interface/c_string_length.h"

// The aligned blocks may extend before the string's first byte and past its
// terminator; the sanitizers would take that for an out-of-bounds read.
#if defined(__clang__)
#define TESSORA_READS_WHOLE_BLOCKS __attribute__((no_sanitize("address", "thread")))
#elif defined(__GNUC__)
#define TESSORA_READS_WHOLE_BLOCKS __attribute__((no_sanitize_address, no_sanitize_thread))
#else
#define TESSORA_READS_WHOLE_BLOCKS
#endif

namespace tessora {

namespace {

// Bit i set where byte i of the aligned block at `block` is zero.
TESSORA_READS_WHOLE_BLOCKS unsigned ZeroMask(const char* block) noexcept {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

std::size_t Distance(const char* from, const char* to) noexcept { return static_cast<std::size_t>(to - from); }

}  // namespace

TESSORA_READS_WHOLE_BLOCKS std::size_t CStringLengthSse2(const char* string) noexcept {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(string);
    const char* block = string - (address & 15);
    // Ignore the bytes of the first block that come before the string.
    unsigned mask = ZeroMask(block) >> (address & 15);
    if (mask != 0) return static_cast<std::size_t>(__builtin_ctz(mask));
    block += 16;

    // Four blocks at a time once aligned to 64 bytes: still one page.
    while ((reinterpret_cast<std::uintptr_t>(block) & 63) != 0) {
        mask = ZeroMask(block);
        if (mask != 0) return Distance(string, block) + static_cast<std::size_t>(__builtin_ctz(mask));
        block += 16;
    }
    const __m128i zero = _mm_setzero_si128();
    for (;; block += 64) {
        const __m128i* blocks = reinterpret_cast<const __m128i*>(block);
        const __m128i lowest = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(blocks), _mm_load_si128(blocks + 1)),
                                            _mm_min_epu8(_mm_load_si128(blocks + 2), _mm_load_si128(blocks + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, zero)) != 0) break;
    }
    for (;; block += 16) {
        mask = ZeroMask(block);
        if (mask != 0) return Distance(string, block) + static_cast<std::size_t>(__builtin_ctz(mask));
    }
}

}  // namespace tessora
