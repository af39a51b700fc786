// Bulk Base64 kernels. A kernel converts whole groups from the start of its
// input and returns how much it consumed; the codec finishes the rest with
// the reference loop, which starts from an empty accumulator at any group
// boundary and so continues exactly where the kernel stopped.
//
// This header is included by files compiled with ISA flags: it must stay
// free of inline functions and templates, so that no code built for AVX2 can
// be picked by the linker for a caller on an older CPU.
#ifndef TESSORA_BASE64_BASE64_KERNELS_H
#define TESSORA_BASE64_BASE64_KERNELS_H

#include <cstddef>

namespace tessora {

struct DecodeTable;

// What a kernel knows of the alphabet it works with.
struct Base64Symbols {
    const char* alphabet;      // 64 characters
    const DecodeTable* table;  // the decode table for this alphabet
    char value62;              // alphabet[62]
    char value63;              // alphabet[63]
    // The first 62 characters are "A-Za-z0-9" and the table is exactly the
    // inverse of the alphabet. Only then may a vector kernel be used.
    bool standardLetters;
};

// Encodes whole 3-byte groups; returns the bytes consumed (a multiple of 3),
// having written 4 characters for each group. Writes only within the first
// length / 3 * 4 characters of `out`.
using Base64EncodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out,
                                           const Base64Symbols& symbols);

// Decodes whole 4-character groups; returns the characters consumed (a
// multiple of 4) and adds the bytes written to *written. Writes only within
// the first length / 4 * 3 bytes of `out`.
using Base64DecodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out,
                                           std::size_t* written, const Base64Symbols& symbols);

// Consume nothing: the codec runs its reference loop over the whole input.
std::size_t Base64EncodeNone(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeNone(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base64Symbols& symbols);

// Table-driven, a whole group per step; any alphabet and table. The vector
// kernels hand blocks that hold "=" to Base64DecodeScalar.
std::size_t Base64EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base64Symbols& symbols);

// Need standardLetters.
std::size_t Base64EncodeSsse3(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                              const Base64Symbols& symbols);
std::size_t Base64EncodeAvx2(const unsigned char* in, std::size_t length, char* out, const Base64Symbols& symbols);
std::size_t Base64DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base64Symbols& symbols);

}  // namespace tessora

#endif
