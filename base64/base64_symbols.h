// Describes an alphabet or a decode table to the bulk kernels, and picks the
// kernel that may work with it.
#ifndef TESSORA_BASE64_BASE64_SYMBOLS_H
#define TESSORA_BASE64_BASE64_SYMBOLS_H

#include "base64/base64_kernels.h"
#include "common/decode_table.h"

namespace tessora {

Base64Symbols SymbolsOfAlphabet(const char* alphabet) noexcept;
Base64Symbols SymbolsOfTable(const DecodeTable& table) noexcept;

// The active set's kernels, or the scalar ones where a vector kernel cannot
// serve these symbols.
Base64EncodeKernel EncodeKernelFor(const Base64Symbols& symbols) noexcept;
Base64DecodeKernel DecodeKernelFor(const Base64Symbols& symbols) noexcept;

}  // namespace tessora

#endif
