// The Base32 bulk kernels: 5 bytes to 8 characters a group. The contract
// every kernel keeps, and what this header may hold, are in
// common/bulk_kernels.h.
#ifndef TESSORA_BASE32_BASE32_KERNELS_H
#define TESSORA_BASE32_BASE32_KERNELS_H

#include <cstddef>

#include "common/bulk_kernels.h"

namespace tessora {

struct DecodeTable;

// What a kernel knows of the alphabet it works with.
struct Base32Symbols {
    const char* alphabet;      // 32 characters
    const DecodeTable* table;  // the decode table for this alphabet
};

using Base32Kernels = BulkKernels<Base32Symbols>;

// Consume nothing: the codec runs its reference loop over the whole input.
std::size_t Base32EncodeNone(const unsigned char* in, std::size_t length, char* out, const Base32Symbols& symbols);
std::size_t Base32DecodeNone(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base32Symbols& symbols);

// Table-driven, a whole group per step; any alphabet and table. The vector
// kernels hand blocks that hold "=" to Base32DecodeScalar.
std::size_t Base32EncodeScalar(const unsigned char* in, std::size_t length, char* out, const Base32Symbols& symbols);
std::size_t Base32DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                               const Base32Symbols& symbols);

// Built for the library's alphabet, "A-Z2-7", the only one the codec has:
// they take `symbols` to pass it on to the scalar kernel.
std::size_t Base32EncodeSsse3(const unsigned char* in, std::size_t length, char* out, const Base32Symbols& symbols);
std::size_t Base32DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                              const Base32Symbols& symbols);
std::size_t Base32EncodeAvx2(const unsigned char* in, std::size_t length, char* out, const Base32Symbols& symbols);
std::size_t Base32DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                             const Base32Symbols& symbols);
std::size_t Base32EncodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out,
                                   const Base32Symbols& symbols);
std::size_t Base32DecodeAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                                   const Base32Symbols& symbols);

}  // namespace tessora

#endif
