// What the huge-page advice leaves behind after exported calls, read from
// the kernel's own account of the process's mappings: only the library's
// live results carry it. A block advised inside the C heap would leave the
// flag on the heap after free, where the host's later allocations would get
// huge pages it never asked for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "interface/tessora.h"
#include "linux/advised_mappings.h"

namespace tessora_test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes without a zero, so that the exported functions take them whole.
std::string PatternBytes(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 167 + i / 251) % 255);
    return bytes;
}

TEST(HugePageTrace, OnlyTheLiveResultsCarryTheAdvice) {
    const std::vector<Range> before = AdvisedMappings();
    // Calls of growing and shrinking sizes, as a host makes them: the heap
    // adapts its thresholds to them and reuses what the calls released.
    for (const std::size_t size : {2 * kMiB, 5 * kMiB + 3, 48 * kMiB, 3 * kMiB + 1, 24 * kMiB, 8 * kMiB}) {
        SCOPED_TRACE(size);
        const std::string bytes = PatternBytes(size);
        ASSERT_EQ(std::strlen(GetBase64Decode(GetBase64Encode(bytes.c_str()))), size);
        ASSERT_EQ(std::strlen(GetBase32Decode(GetBase32Encode(bytes.c_str()))), size);
        // The host's own allocations between calls.
        std::vector<std::string> hostData;
        for (int i = 0; i < 20; ++i) hostData.push_back(PatternBytes(160 * 1024));
    }
    const std::string bytes = PatternBytes(40 * kMiB);
    const char* encoded = GetBase64Encode(bytes.c_str());
    const char* decoded = GetBase64Decode(encoded);
    ASSERT_EQ(std::strlen(decoded), bytes.size());
    const Range encodeResult{reinterpret_cast<std::uintptr_t>(encoded),
                             reinterpret_cast<std::uintptr_t>(encoded) + std::strlen(encoded) + 1};
    const Range decodeResult{reinterpret_cast<std::uintptr_t>(decoded),
                             reinterpret_cast<std::uintptr_t>(decoded) + bytes.size() + 1};

    bool resultsAdvised = false;
    for (const Range& advised : NewSince(before)) {
        resultsAdvised = resultsAdvised || advised.Inside(encodeResult) || advised.Inside(decodeResult);
        EXPECT_TRUE(advised.Inside(encodeResult) || advised.Inside(decodeResult))
            << "advised mapping " << advised << " lies outside the live results " << encodeResult << " and "
            << decodeResult;
    }
    if (KernelTakesAdvice()) {
        EXPECT_TRUE(resultsAdvised) << "the live results of 40 MiB got no advice";
    }
}

}  // namespace
}  // namespace tessora_test
