// A kernel set's bulk kernel followed by the reference loop on what it left,
// exactly as the codecs chain them, on buffers the caller provides. For the
// "reference" set the kernel consumes nothing and this is the pure loop.
#ifndef TESSORA_BENCH_KERNEL_RUNS_H
#define TESSORA_BENCH_KERNEL_RUNS_H

#include <cstddef>

#include "base32/base32.h"
#include "base32/base32_dispatch.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_dispatch.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/kernel_sets.h"
#include "workload.h"

namespace tessora_bench {

enum class Conversion { kBase64Encode, kBase64Decode, kBase32Encode, kBase32Decode };

struct KernelRun {
    std::size_t consumed;  // by the bulk kernel
    std::size_t written;   // in all
};

// The symbols and the kernels of one set, worked out once per benchmark as
// the codecs work them out once per call, so that the timed loop holds the
// kernels and the reference loops alone.
struct KernelContext {
    explicit KernelContext(tessora::KernelSet kernelSet)
        : base64Encode(tessora::Base64KernelsFor(kernelSet, encodeSymbols)),
          base64Decode(tessora::Base64KernelsFor(kernelSet, decodeSymbols)),
          base32(tessora::Base32KernelsFor(kernelSet)) {}

    // Declared before the kernels, which are chosen for them.
    tessora::Base64Symbols encodeSymbols = tessora::SymbolsOfAlphabet(tessora::kBase64Alphabet);
    tessora::Base64Symbols decodeSymbols = tessora::SymbolsOfTable(tessora::Base64DecodeTable);
    const tessora::Base64Kernels& base64Encode;
    const tessora::Base64Kernels& base64Decode;
    const tessora::Base32Kernels& base32;
};

template <Conversion kConversion>
inline KernelRun RunKernel(const KernelContext& context, const unsigned char* in, std::size_t length,
                           unsigned char* out) {
    char* const text = reinterpret_cast<char*>(out);
    KernelRun run{0, 0};
    if constexpr (kConversion == Conversion::kBase64Encode) {
        run.consumed = context.base64Encode.encode(in, length, text, context.encodeSymbols);
        tessora::Base64EncodeReference(in + run.consumed, length - run.consumed, text + run.consumed / 3 * 4,
                                       tessora::kBase64Alphabet, true);
        run.written = Base64EncodedSize(length);
    } else if constexpr (kConversion == Conversion::kBase64Decode) {
        run.consumed = context.base64Decode.decode(in, length, text, &run.written, context.decodeSymbols);
        run.written += tessora::Base64DecodeReference(in + run.consumed, length - run.consumed, text + run.written,
                                                      tessora::Base64DecodeTable);
    } else if constexpr (kConversion == Conversion::kBase32Encode) {
        run.consumed = context.base32.encode(in, length, text, tessora::kBase32Symbols);
        tessora::Base32EncodeReference(in + run.consumed, length - run.consumed, text + run.consumed / 5 * 8, false);
        run.written = Base32EncodedSize(length);
    } else {
        run.consumed = context.base32.decode(in, length, text, &run.written, tessora::kBase32Symbols);
        run.written += tessora::Base32DecodeReference(in + run.consumed, length - run.consumed, text + run.written);
    }
    return run;
}

template <Conversion kConversion>
inline std::size_t OutputCapacity(std::size_t inputLength) {
    if constexpr (kConversion == Conversion::kBase64Encode) {
        return Base64EncodedSize(inputLength);
    } else if constexpr (kConversion == Conversion::kBase64Decode) {
        return Base64DecodedCapacity(inputLength);
    } else if constexpr (kConversion == Conversion::kBase32Encode) {
        return Base32EncodedSize(inputLength);
    } else {
        return Base32DecodedCapacity(inputLength);
    }
}

}  // namespace tessora_bench

#endif
