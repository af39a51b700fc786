// Which Base64 kernels a kernel set runs for an alphabet.
#ifndef TESSORA_BASE64_BASE64_DISPATCH_H
#define TESSORA_BASE64_BASE64_DISPATCH_H

#include "base64/base64_kernels.h"
#include "common/kernel_sets.h"

namespace tessora {

// The set's own kernels where they can serve `symbols`; the scalar kernels,
// which serve any alphabet, where a vector kernel cannot.
const Base64Kernels& Base64KernelsFor(KernelSet set, const Base64Symbols& symbols) noexcept;

}  // namespace tessora

#endif
