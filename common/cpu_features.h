// What the processor and the operating system let the library use.
#ifndef TESSORA_COMMON_CPU_FEATURES_H
#define TESSORA_COMMON_CPU_FEATURES_H

namespace tessora {

struct CpuFeatures {
    bool sse2 = false;
    bool ssse3 = false;
    bool sse41 = false;
    // AVX2 and the operating system saves the YMM registers.
    bool avx2 = false;
};

// Read once, then remembered.
CpuFeatures DetectCpuFeatures() noexcept;

}  // namespace tessora

#endif
