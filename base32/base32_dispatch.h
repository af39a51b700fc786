// Which Base32 kernels a kernel set runs.
#ifndef TESSORA_BASE32_BASE32_DISPATCH_H
#define TESSORA_BASE32_BASE32_DISPATCH_H

#include "base32/base32_kernels.h"
#include "common/kernel_sets.h"

namespace tessora {

// The library's alphabet, as the kernels are given it.
extern const Base32Symbols kBase32Symbols;

const Base32Kernels& Base32KernelsFor(KernelSet set) noexcept;

}  // namespace tessora

#endif
