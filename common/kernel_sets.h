// The kernel sets: the ways the codecs can do their bulk work, each with the
// processor features it needs, and the one set in use. This registry knows
// no codec. Each codec keeps its own table of kernels indexed by KernelSet
// (see common/bulk_kernels.h) and asks here which set is active. None of this
// is exported from the shared library.
#ifndef TESSORA_COMMON_KERNEL_SETS_H
#define TESSORA_COMMON_KERNEL_SETS_H

#include <cstddef>
#include <cstdint>

namespace tessora {

// From the narrowest to the widest: the order in which the best supported
// set is looked for, and the order of every codec's kernel table.
enum class KernelSet : std::uint8_t { kReference, kScalar, kSsse3, kAvx2, kAvx512Vbmi };

constexpr std::size_t kKernelSetCount = 5;

constexpr std::size_t IndexOf(KernelSet set) noexcept { return static_cast<std::size_t>(set); }
constexpr KernelSet KernelSetAt(std::size_t index) noexcept { return static_cast<KernelSet>(index); }

// "reference", "scalar", "ssse3", "avx2", "avx512vbmi": the names tests and
// benchmarks use.
const char* KernelSetName(KernelSet set) noexcept;

// Whether the processor (and the operating system) can run the set.
bool IsSupported(KernelSet set) noexcept;

// False for the reference set alone: its kernels consume nothing, so the
// codecs' reference loops do all the work.
bool RunsBulkKernels(KernelSet set) noexcept;

// The set named `name`; false, leaving *set as it was, for an unknown name.
bool KernelSetNamed(const char* name, KernelSet* set) noexcept;

// The set in use: the pinned one, else the best supported.
KernelSet ActiveKernelSet() noexcept;

// The widest set the processor supports, ignoring any pin.
KernelSet BestSupportedKernelSet() noexcept;

// Makes the codecs use `set`; false, changing nothing, when the processor
// lacks it. Not for concurrent use with codec calls.
bool PinKernelSet(KernelSet set) noexcept;
void UnpinKernelSet() noexcept;

}  // namespace tessora

#endif
