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
    // AVX-512 Foundation, Byte and Word, Vector Length and Vector Byte
    // Manipulation 1 and 2 (Ice Lake, Zen 4 and later), and the operating
    // system saves the ZMM and opmask registers (XCR0 bits 1, 2, 5, 6, 7).
    bool avx512vbmi = false;
};

// Read once, then remembered.
CpuFeatures DetectCpuFeatures() noexcept;

}  // namespace tessora

#endif
