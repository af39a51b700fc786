// The one place that decides which bulk kernels the codecs use: the best set
// the processor supports, chosen on first use. Tests and benchmarks may pin
// another set; none of this is exported from the shared library.
#ifndef TESSORA_COMMON_KERNEL_DISPATCH_H
#define TESSORA_COMMON_KERNEL_DISPATCH_H

#include <cstddef>

#include "base32/base32_kernels.h"
#include "base64/base64_kernels.h"

namespace tessora {

struct KernelSet {
    const char* name;
    bool (*isSupported)();
    Base64EncodeKernel base64Encode;
    Base64DecodeKernel base64Decode;
    Base32EncodeKernel base32Encode;
    Base32DecodeKernel base32Decode;
};

// Every set, from "reference" (no bulk kernel: the reference loops do all
// the work) to the widest.
const KernelSet* AllKernelSets(std::size_t* count) noexcept;

// The set in use.
const KernelSet& ActiveKernelSet() noexcept;

// The set the processor's features select, ignoring any pin.
const KernelSet& BestSupportedKernelSet() noexcept;

// Makes the codecs use the named set; false, changing nothing, when there is
// no such set or the processor lacks it. Not for concurrent use with calls.
bool PinKernelSet(const char* name) noexcept;
void UnpinKernelSet() noexcept;

}  // namespace tessora

#endif
