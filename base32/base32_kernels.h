// Bulk Base32 kernels. A kernel converts whole groups from the start of its
// input and returns how much it consumed; the codec finishes the rest with
// the reference loop, which starts from an empty accumulator at any group
// boundary and so continues exactly where the kernel stopped.
//
// This header is included by files compiled with ISA flags: it must stay
// free of inline functions and templates, so that no code built for AVX2 can
// be picked by the linker for a caller on an older CPU.
#ifndef TESSORA_BASE32_BASE32_KERNELS_H
#define TESSORA_BASE32_BASE32_KERNELS_H

#include <cstddef>

namespace tessora {

// Encodes whole 5-byte groups; returns the bytes consumed (a multiple of 5),
// having written 8 characters for each group. Writes only within the first
// length / 5 * 8 characters of `out`.
using Base32EncodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out);

// Decodes whole 8-character groups; returns the characters consumed (a
// multiple of 8) and adds the bytes written to *written. Writes only within
// the first length / 8 * 5 bytes of `out`.
using Base32DecodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out,
                                           std::size_t* written);

// Consume nothing: the codec runs its reference loop over the whole input.
std::size_t Base32EncodeNone(const unsigned char* in, std::size_t length, char* out);
std::size_t Base32DecodeNone(const unsigned char* in, std::size_t length, char* out, std::size_t* written);

// Table-driven, a whole group per step. The vector kernels hand blocks that
// hold "=" to Base32DecodeScalar.
std::size_t Base32EncodeScalar(const unsigned char* in, std::size_t length, char* out);
std::size_t Base32DecodeScalar(const unsigned char* in, std::size_t length, char* out, std::size_t* written);

std::size_t Base32EncodeSsse3(const unsigned char* in, std::size_t length, char* out);
std::size_t Base32DecodeSsse3(const unsigned char* in, std::size_t length, char* out, std::size_t* written);
std::size_t Base32EncodeAvx2(const unsigned char* in, std::size_t length, char* out);
std::size_t Base32DecodeAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t* written);

}  // namespace tessora

#endif
