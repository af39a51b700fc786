// The argument measurement: exact at every alignment and length, and never a
// read of a page the string does not reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface/c_string_length.h"
#include "common/cpu_features.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessora {
namespace {

using LengthFunction = std::size_t (*)(const char*) noexcept;

// The SSE2 loop is also called directly, but only where the processor can run it; elsewhere the
// tests cover CStringLength alone.
std::vector<LengthFunction> Measures() {
    std::vector<LengthFunction> measures = {CStringLength};
    if (DetectCpuFeatures().sse2) measures.push_back(CStringLengthSse2);
    return measures;
}

TEST(CStringLength, ExactAtEveryAlignmentAndLength) {
    // The highest index written is 63 + 300 = 363, so filler follows every terminator. Sixty-four
    // consecutive offsets meet every alignment to 64 bytes, wherever the vector's storage starts.
    std::vector<char> block(64 + 300 + 64, 'x');
    for (LengthFunction measure : Measures()) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t length = 0; length <= 300; ++length) {
                char* string = block.data() + offset;
                string[length] = '\0';
                // High bytes are not terminators.
                if (length > 0) string[length - 1] = '\x80';
                ASSERT_EQ(measure(string), length) << "offset " << offset;
                // Put the filler back, or the zero left at this length would end the next, longer
                // string one byte early.
                string[length] = 'x';
                if (length > 0) string[length - 1] = 'x';
            }
        }
    }
}

// A page that cannot be read follows the one holding the string.
class GuardedPage {
public:
    GuardedPage() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        pageSize_ = info.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr) VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old);
#else
        pageSize_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* pages = mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FAILED is not a null pointer; turning it into one lets ok() and the destructor use
        // the same test on both platforms.
        base_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
        if (base_ != nullptr) mprotect(base_ + pageSize_, pageSize_, PROT_NONE);
#endif
    }
    ~GuardedPage() {
#if defined(_WIN32)
        // MEM_RELEASE requires a size of 0 and frees the whole reservation.
        if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
#else
        if (base_ != nullptr) munmap(base_, 2 * pageSize_);
#endif
    }
    // The address of the first unreadable byte; meaningful only when ok() is true.
    char* pageEnd() const { return base_ + pageSize_; }
    bool ok() const { return base_ != nullptr; }

private:
    char* base_ = nullptr;
    std::size_t pageSize_ = 0;
};

TEST(CStringLength, StopsAtTheEndOfTheLastPage) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (LengthFunction measure : Measures()) {
        for (std::size_t length = 0; length < 200; ++length) {
            // The terminator takes the last readable byte, so reading one byte further faults. At
            // length 199 the string starts 200 bytes before the end: the SSE2 loop's first block
            // starts at -208, the next at -192 is already 64-byte aligned, and the third 64-byte
            // round ends exactly at the guard page.
            char* string = page.pageEnd() - length - 1;
            std::memset(string, 'y', length);
            string[length] = '\0';
            ASSERT_EQ(measure(string), length);
        }
    }
}

}  // namespace
}  // namespace tessora
