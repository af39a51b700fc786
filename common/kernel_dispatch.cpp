/*
 * Picks the row of codec kernels to run with. The first query tests the processor and remembers
 * the row's address in one atomic; pinning and unpinning overwrite it. The rows are constant data,
 * so a reference returned earlier stays valid, but still means the earlier set.
 */
#include "common/kernel_dispatch.h"

#include <atomic>
#include <cstring>

#include "common/cpu_features.h"

namespace tessora {

namespace {

bool Always() { return true; }
bool HasSsse3() { return DetectCpuFeatures().ssse3; }
bool HasAvx2() { return DetectCpuFeatures().avx2; }

// The search for the best set starts at the last row, so a wider set belongs below the narrower
// ones.
constexpr KernelSet kKernelSets[] = {
    {"reference", Always, Base64EncodeNone, Base64DecodeNone, Base32EncodeNone, Base32DecodeNone},
    {"scalar", Always, Base64EncodeScalar, Base64DecodeScalar, Base32EncodeScalar, Base32DecodeScalar},
    {"ssse3", HasSsse3, Base64EncodeSsse3, Base64DecodeSsse3, Base32EncodeSsse3, Base32DecodeSsse3},
    {"avx2", HasAvx2, Base64EncodeAvx2, Base64DecodeAvx2, Base32EncodeAvx2, Base32DecodeAvx2},
};
constexpr std::size_t kKernelSetCount = sizeof kKernelSets / sizeof kKernelSets[0];

// Chosen lazily rather than in a constructor, so that loading stays free of
// dynamic initialisation. Concurrent first calls all store the same choice.
std::atomic<const KernelSet*> active{nullptr};

}  // namespace

const KernelSet* AllKernelSets(std::size_t* count) noexcept {
    *count = kKernelSetCount;
    return kKernelSets;
}

const KernelSet& BestSupportedKernelSet() noexcept {
    // The test comes before the decrement, so the body sees 3, 2, 1, 0 and never a wrapped index.
    for (std::size_t i = kKernelSetCount; i-- > 0;) {
        if (kKernelSets[i].isSupported()) return kKernelSets[i];
    }
    return kKernelSets[0];
}

const KernelSet& ActiveKernelSet() noexcept {
    const KernelSet* set = active.load(std::memory_order_acquire);
    if (set == nullptr) {
        set = &BestSupportedKernelSet();
        active.store(set, std::memory_order_release);
    }
    return *set;
}

bool PinKernelSet(const char* name) noexcept {
    for (const KernelSet& set : kKernelSets) {
        if (std::strcmp(set.name, name) == 0) {
            // Checked before the store, so a refused pin leaves the current choice alone.
            if (!set.isSupported()) return false;
            active.store(&set, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void UnpinKernelSet() noexcept { active.store(&BestSupportedKernelSet(), std::memory_order_release); }

}  // namespace tessora
