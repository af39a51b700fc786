#include "interface/c_string_length.h"

#include <cstring>

#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
#include <atomic>

#include "common/cpu_features.h"
#define TESSORA_CHOOSES_C_STRING_LENGTH 1
#endif

namespace tessora {

#if defined(TESSORA_CHOOSES_C_STRING_LENGTH)

// The Windows C runtime's strlen reads a byte at a time (Wine's msvcrt does),
// so the SSE2 loop replaces it wherever the processor has SSE2.
namespace {

std::size_t CRuntimeLength(const char* string) noexcept { return std::strlen(string); }

using LengthFunction = std::size_t (*)(const char*) noexcept;

// Chosen on first use; concurrent first calls store the same choice.
std::atomic<LengthFunction> chosen{nullptr};

}  // namespace

std::size_t CStringLength(const char* string) noexcept {
    LengthFunction length = chosen.load(std::memory_order_relaxed);
    if (length == nullptr) {
        length = DetectCpuFeatures().sse2 ? CStringLengthSse2 : CRuntimeLength;
        chosen.store(length, std::memory_order_relaxed);
    }
    return length(string);
}

#else

// glibc's strlen is already vectorised, and memory checkers such as valgrind
// replace it with their own, so a host that runs one sees no report about the
// whole-block reads of the SSE2 loop, whose bytes past the terminator lie
// outside the string's heap block.
std::size_t CStringLength(const char* string) noexcept { return std::strlen(string); }

#endif

}  // namespace tessora
