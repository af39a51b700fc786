/*
 * Supplies the huge-input tests with page blocks and checks Base64 text against its source bytes.
 * The check encodes one group of three bytes at a time and compares its four characters before
 * moving on, so it stores only one group. A block owns at most one allocation, and a null pointer
 * marks that it owns none.
 */
#include "huge/huge_blocks.h"

#include <windows.h>

#include <cstdint>

namespace tessora_test {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool BigBlock::Allocate(std::size_t size) {
    // The old block goes first, so its contents are lost even when the new request fails.
    Release();
    data_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    return data_ != nullptr;
}

void BigBlock::Release() {
    // MEM_RELEASE requires size 0 and the base address that VirtualAlloc returned.
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
}

std::size_t FirstDifferenceFromBase64(const unsigned char* bytes, std::size_t count, const char* text) {
    std::size_t at = 0;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3, at += 4) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        const char expected[4] = {kBase64Alphabet[group >> 18], kBase64Alphabet[(group >> 12) & 63],
                                  kBase64Alphabet[(group >> 6) & 63], kBase64Alphabet[group & 63]};
        for (std::size_t k = 0; k < 4; ++k) {
            if (text[at + k] != expected[k]) return at + k;
        }
    }
    if (i < count) {
        // A lone "f" (0x66) gives 25 and 32, so "Zg==".
        const bool two = count - i == 2;
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | (two ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        const char expected[4] = {kBase64Alphabet[group >> 18], kBase64Alphabet[(group >> 12) & 63],
                                  two ? kBase64Alphabet[(group >> 6) & 63] : '=', '='};
        for (std::size_t k = 0; k < 4; ++k) {
            if (text[at + k] != expected[k]) return at + k;
        }
        at += 4;
    }
    return text[at] == '\0' ? kNoDifference : at;
}

}  // namespace tessora_test
