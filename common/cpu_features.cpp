#include "common/cpu_features.h"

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

}  // namespace

CpuFeatures DetectCpuFeatures() noexcept {
    CpuFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.sse2 = (edx & bit_SSE2) != 0;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    features.sse41 = (ecx & bit_SSE4_1) != 0;
    const bool osSavesYmm = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && (ReadXcr0() & 0x6) == 0x6;
    if (osSavesYmm && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
    return features;
}

#else

CpuFeatures DetectCpuFeatures() noexcept { return CpuFeatures(); }

#endif

}  // namespace tessora
