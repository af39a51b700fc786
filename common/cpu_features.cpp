#include "common/cpu_features.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tessora {

#if defined(__i386__) || defined(__x86_64__)

namespace {

// XGETBV without compiling this file for XSAVE; only called once CPUID has
// reported that the OS enabled it (OSXSAVE).
unsigned long long ReadXcr0() noexcept {
    unsigned eax = 0;
    unsigned edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuFeatures ReadCpuFeatures() noexcept {
    CpuFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.sse2 = (edx & bit_SSE2) != 0;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    features.sse41 = (ecx & bit_SSE4_1) != 0;
    const bool osxsave = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0;
    const unsigned long long xcr0 = osxsave ? ReadXcr0() : 0;
    // SSE and AVX state; with the opmask, the upper halves of ZMM0-15 and
    // ZMM16-31 for AVX-512.
    const bool osSavesYmm = (xcr0 & 0x6) == 0x6;
    const bool osSavesZmm = (xcr0 & 0xE6) == 0xE6;
    if (osSavesYmm && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
        const unsigned avx512Ebx = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
        features.avx512vbmi = osSavesZmm && (ebx & avx512Ebx) == avx512Ebx && (ecx & bit_AVX512VBMI) != 0 &&
                              (ecx & bit_AVX512VBMI2) != 0;
    }
    return features;
}

}  // namespace

#else

namespace {

CpuFeatures ReadCpuFeatures() noexcept { return CpuFeatures(); }

}  // namespace

#endif

namespace {

// The features packed into bits, with kKnown set once they have been read:
// CPUID is slow under virtualisation, and every kernel-set query asks.
// Concurrent first calls all store the same value.
constexpr unsigned kKnown = 1u << 0;
constexpr unsigned kSse2 = 1u << 1;
constexpr unsigned kSsse3 = 1u << 2;
constexpr unsigned kSse41 = 1u << 3;
constexpr unsigned kAvx2 = 1u << 4;
constexpr unsigned kAvx512Vbmi = 1u << 5;

std::atomic<unsigned> knownFeatures{0};

}  // namespace

CpuFeatures DetectCpuFeatures() noexcept {
    unsigned bits = knownFeatures.load(std::memory_order_relaxed);
    if ((bits & kKnown) == 0) {
        const CpuFeatures read = ReadCpuFeatures();
        bits = kKnown | (read.sse2 ? kSse2 : 0) | (read.ssse3 ? kSsse3 : 0) | (read.sse41 ? kSse41 : 0) |
               (read.avx2 ? kAvx2 : 0) | (read.avx512vbmi ? kAvx512Vbmi : 0);
        knownFeatures.store(bits, std::memory_order_relaxed);
    }
    CpuFeatures features;
    features.sse2 = (bits & kSse2) != 0;
    features.ssse3 = (bits & kSsse3) != 0;
    features.sse41 = (bits & kSse41) != 0;
    features.avx2 = (bits & kAvx2) != 0;
    features.avx512vbmi = (bits & kAvx512Vbmi) != 0;
    return features;
}

}  // namespace tessora
