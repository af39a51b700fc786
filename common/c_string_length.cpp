#include "common/c_string_length.h"

#include <atomic>
#include <cstring>

#include "common/cpu_features.h"

namespace tessora {

namespace {

std::size_t CRuntimeLength(const char* string) noexcept { return std::strlen(string); }

using LengthFunction = std::size_t (*)(const char*) noexcept;

// glibc's strlen is already vectorised, and memory checkers such as valgrind
// replace it with their own, so a host that runs one sees no report about the
// whole-block reads of the SSE2 loop, whose bytes past the terminator are
// outside the string's heap block. The Windows C runtime gets no such
// replacement, and Wine's msvcrt reads a byte at a time.
LengthFunction Choose() noexcept {
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
    if (DetectCpuFeatures().sse2) return CStringLengthSse2;
#endif
    return CRuntimeLength;
}

// Chosen on first use; concurrent first calls store the same choice.
std::atomic<LengthFunction> chosen{nullptr};

}  // namespace

std::size_t CStringLength(const char* string) noexcept {
    LengthFunction length = chosen.load(std::memory_order_relaxed);
    if (length == nullptr) {
        length = Choose();
        chosen.store(length, std::memory_order_relaxed);
    }
    return length(string);
}

}  // namespace tessora
