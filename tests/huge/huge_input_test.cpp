// Arguments of hundreds of MiB through Tessora.dll, in a 32-bit host that is
// large address aware and so, under Wine on a 64-bit kernel as on 64-bit
// Windows, gets nearly 4 GiB of address space, with blocks above 2 GiB.
// Results of that size must be exact to the last character, with lengths
// past 2^28 and buffers at addresses with the top bit set. An argument that
// the address space cannot hold the call's copies of must reach the host as
// STATUS_NO_MEMORY, whichever of the call's allocations fails, with both
// result buffers and the pointers handed out for them untouched and nothing
// of the failed call left allocated; the host then goes on calling.
//
// Every big block is released before the next phase: two phases' blocks
// together would fragment the address space and fail for that reason alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "fault_injection/fault_injection.h"
#include "huge/huge_blocks.h"
#include "support/shipped_library.h"

namespace tessora_test {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::string Where(const void* address) {
    char text[48];
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    std::snprintf(text, sizeof text, "0x%08lx%s", static_cast<unsigned long>(value),
                  value >= 0x80000000u ? " (above 2 GiB)" : "");
    return text;
}

// Non-zero bytes that look random to the codecs, generated again for the
// comparison instead of being kept: keeping them would cost another few
// hundred MiB of address space in the decoding phase.
class PatternBytes {
public:
    unsigned char Next() {
        if (left_ == 0) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 17;
            state_ ^= state_ << 5;
            word_ = state_;
            left_ = 4;
        }
        const unsigned char byte = static_cast<unsigned char>(word_);
        word_ >>= 8;
        --left_;
        return byte != 0 ? byte : 0xA5;
    }

private:
    std::uint32_t state_ = 0x9E3779B9u;
    std::uint32_t word_ = 0;
    unsigned left_ = 0;
};

void FillWithPattern(unsigned char* bytes, std::size_t count) {
    PatternBytes pattern;
    for (std::size_t i = 0; i < count; ++i) bytes[i] = pattern.Next();
    bytes[count] = 0;
}

// Where `text` first differs from the pattern's first `count` bytes and
// their terminating zero, or kNoDifference.
std::size_t FirstDifferenceFromPattern(const char* text, std::size_t count) {
    PatternBytes pattern;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != pattern.Next()) return i;
    }
    return bytes[count] == 0 ? kNoDifference : count;
}

const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The same for padded Base32.
std::size_t FirstDifferenceFromBase32(const unsigned char* bytes, std::size_t count, const char* text) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; i += 5, at += 8) {
        const std::size_t inGroup = count - i < 5 ? count - i : 5;
        std::uint64_t group = 0;
        for (std::size_t k = 0; k < 5; ++k) group = group << 8 | (k < inGroup ? bytes[i + k] : 0);
        // A group of r bytes fills ceil(8r / 5) characters; "=" pads to 8.
        const std::size_t symbols = (inGroup * 8 + 4) / 5;
        for (std::size_t k = 0; k < 8; ++k) {
            const char expected = k < symbols ? kBase32Alphabet[(group >> (35 - 5 * k)) & 31] : '=';
            if (text[at + k] != expected) return at + k;
        }
    }
    return text[at] == '\0' ? kNoDifference : at;
}

// The largest block of address space that can be reserved now, to the MiB;
// reserving commits nothing, so the search costs no memory.
std::size_t LargestReservableMiB() {
    std::size_t low = 0;
    std::size_t high = 4096;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        void* block = VirtualAlloc(nullptr, middle * kMiB, MEM_RESERVE, PAGE_NOACCESS);
        if (block != nullptr) {
            VirtualFree(block, 0, MEM_RELEASE);
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

class HugeInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadShippedLibrary();
        if (module_ == nullptr) return;
        entry_ = ResolveEntryPoints(module_);
        // Counts the DLL's own allocations, so that a failed call can be
        // checked for blocks left behind.
        RouteAllocationsOf(module_);
    }
    static void TearDownTestSuite() {
        if (module_ != nullptr) UnloadShippedLibrary(module_);
        module_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(module_, nullptr) << "Tessora.dll did not load";
        ASSERT_NE(entry_.base64Encode, nullptr) << "Tessora.dll lacks an entry point";
        const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
        // Without it the process has 2 GiB, and the sizes below test a
        // different, smaller address space than they were chosen for.
        ASSERT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0)
            << "the test program was linked without --large-address-aware";
    }

    // Empties both buffers, so that the next phase has their address space.
    void TearDown() override {
        if (entry_.base64Encode == nullptr) return;
        const char* result = "not called";
        EXPECT_FALSE(CallReportsOutOfMemory(entry_.base64Encode, "", &result));
        EXPECT_STREQ(result, "");
        EXPECT_FALSE(CallReportsOutOfMemory(entry_.base64Decode, "", &result));
        EXPECT_STREQ(result, "");
    }

    // The call's result, or null (and a failure) if it ran out of memory.
    static const char* Convert(EntryPoint function, const char* argument, const char* what) {
        const char* result = nullptr;
        if (CallReportsOutOfMemory(function, argument, &result)) {
            ADD_FAILURE() << what << " raised STATUS_NO_MEMORY";
            return nullptr;
        }
        EXPECT_NE(result, nullptr) << what << " returned null";
        return result;
    }

    static void* module_;
    static EntryPoints entry_;
};

void* HugeInputs::module_ = nullptr;
EntryPoints HugeInputs::entry_;

// One byte over a whole number of groups, so that the result ends in "==".
TEST_F(HugeInputs, Base64Of300MiBEncodesExactlyAndDecodesBack) {
    const std::size_t count = 300 * kMiB + 1;
    const char* encoded = nullptr;
    {
        BigBlock input(count + 1);
        ASSERT_TRUE(input.allocated()) << "the test cannot allocate its 300 MiB argument";
        FillWithPattern(input.bytes(), count);
        encoded = Convert(entry_.base64Encode, input.chars(), "GetBase64Encode of 300 MiB");
        ASSERT_NE(encoded, nullptr);
        const std::size_t wrong = FirstDifferenceFromBase64(input.bytes(), count, encoded);
        ASSERT_EQ(wrong, kNoDifference) << "the Base64 text is wrong from character " << wrong << " on";
        std::printf("GetBase64Encode: %u bytes at %s -> %u characters at %s\n", static_cast<unsigned>(count),
                    Where(input.bytes()).c_str(), static_cast<unsigned>(std::strlen(encoded)), Where(encoded).c_str());
    }
    const char* decoded = Convert(entry_.base64Decode, encoded, "GetBase64Decode of 400 MiB");
    ASSERT_NE(decoded, nullptr);
    const std::size_t wrong = FirstDifferenceFromPattern(decoded, count);
    EXPECT_EQ(wrong, kNoDifference) << "the decoded bytes differ from the argument from byte " << wrong << " on";
    std::printf("GetBase64Decode: back to %u bytes at %s\n", static_cast<unsigned>(count), Where(decoded).c_str());
}

// Three bytes over a whole number of groups: five symbols and "===". The
// full 300 MiB fits: 480 MiB of text, and the decode call's two copies of it
// beside the encode buffer.
TEST_F(HugeInputs, Base32Of300MiBEncodesExactlyAndDecodesBack) {
    const std::size_t count = 300 * kMiB + 3;
    const char* encoded = nullptr;
    {
        BigBlock input(count + 1);
        ASSERT_TRUE(input.allocated()) << "the test cannot allocate its 300 MiB argument";
        FillWithPattern(input.bytes(), count);
        encoded = Convert(entry_.base32Encode, input.chars(), "GetBase32Encode of 300 MiB");
        ASSERT_NE(encoded, nullptr);
        const std::size_t wrong = FirstDifferenceFromBase32(input.bytes(), count, encoded);
        ASSERT_EQ(wrong, kNoDifference) << "the Base32 text is wrong from character " << wrong << " on";
        std::printf("GetBase32Encode: %u bytes at %s -> %u characters at %s\n", static_cast<unsigned>(count),
                    Where(input.bytes()).c_str(), static_cast<unsigned>(std::strlen(encoded)), Where(encoded).c_str());
    }
    const char* decoded = Convert(entry_.base32Decode, encoded, "GetBase32Decode of 480 MiB");
    ASSERT_NE(decoded, nullptr);
    const std::size_t wrong = FirstDifferenceFromPattern(decoded, count);
    EXPECT_EQ(wrong, kNoDifference) << "the decoded bytes differ from the argument from byte " << wrong << " on";
    std::printf("GetBase32Decode: back to %u bytes at %s\n", static_cast<unsigned>(count), Where(decoded).c_str());
}

struct TooLarge {
    const char* name;
    EntryPoint EntryPoints::*function;
    std::size_t mebibytes;
};

// A call holds its argument copy, a byte copy and its result at once, beside
// the host's argument. With the address space that Wine gives a large
// address aware process (about 4 GiB in pieces of at most 1.8 GiB), 1.5 GiB
// leaves no room for a copy, 1000 MiB for a second one, and 700 MiB for an
// encoder's result; so together the cases make each of the three
// allocations fail, and those after the first leave the call blocks to
// release on the way out.
const TooLarge kTooLarge[] = {
    {"GetBase32Decode", &EntryPoints::base32Decode, 1536},
    {"GetBase32Encode", &EntryPoints::base32Encode, 1536},
    {"GetBase64Decode", &EntryPoints::base64Decode, 1536},
    {"GetBase64Encode", &EntryPoints::base64Encode, 1536},
    {"GetBase64Encode", &EntryPoints::base64Encode, 1000},
    {"GetBase32Decode", &EntryPoints::base32Decode, 1000},
    {"GetBase64Encode", &EntryPoints::base64Encode, 700},
    {"GetBase32Encode", &EntryPoints::base32Encode, 700},
};

TEST_F(HugeInputs, ArgumentsTooLargeForTheAddressSpaceRaiseNoMemoryAndChangeNothing) {
    const std::size_t reservableBefore = LargestReservableMiB();

    const char* const encodeText = "ORSXG43POJQQ====";
    const char* const decodeText = "huge";
    const char* encodePointer = Convert(entry_.base32Encode, "tessora", "GetBase32Encode(\"tessora\")");
    const char* decodePointer = Convert(entry_.base64Decode, "aHVnZQ==", "GetBase64Decode(\"aHVnZQ==\")");
    ASSERT_STREQ(encodePointer, encodeText);
    ASSERT_STREQ(decodePointer, decodeText);

    std::set<unsigned> failedAllocations;
    std::size_t filledMebibytes = 0;
    BigBlock argument;
    for (const TooLarge& tooLarge : kTooLarge) {
        const std::string what = std::string(tooLarge.name) + " of " + std::to_string(tooLarge.mebibytes) + " MiB";
        SCOPED_TRACE(what);
        if (tooLarge.mebibytes != filledMebibytes) {
            // The previous argument goes first: both at once may not fit.
            argument.Release();
            const std::size_t count = tooLarge.mebibytes * kMiB;
            filledMebibytes = tooLarge.mebibytes;
            ASSERT_TRUE(argument.Allocate(count + 1)) << "the test cannot allocate its argument";
            std::memset(argument.bytes(), 'Q', count);
            argument.bytes()[count] = 0;
        }

        StartCountingAllocations(0);
        const char* result = nullptr;
        const bool raised = CallReportsOutOfMemory(entry_.*tooLarge.function, argument.chars(), &result);
        const AllocationReport report = StopCountingAllocations();
        // A call that returned has replaced a buffer, and the pointer to it
        // checked below would be stale.
        ASSERT_TRUE(raised) << "the call returned instead of raising STATUS_NO_MEMORY";
        EXPECT_EQ(report.liveBlocks, 0) << "blocks the failed call allocated and did not release";
        EXPECT_STREQ(encodePointer, encodeText) << "the encode buffer changed";
        EXPECT_STREQ(decodePointer, decodeText) << "the decode buffer changed";
        failedAllocations.insert(report.allocations);
        std::printf("%s at %s: STATUS_NO_MEMORY at allocation %u of the call\n", what.c_str(),
                    Where(argument.bytes()).c_str(), report.allocations);
    }
    argument.Release();

    // A failure at the argument copy alone would release nothing: the cases
    // would then no longer test what they are for.
    EXPECT_TRUE(failedAllocations.count(1) == 1 && failedAllocations.size() > 1)
        << "the sizes no longer make both the first and a later allocation fail; the address space has "
           "another layout and the sizes need choosing again";

    // Whatever the C heap keeps, none of the address space went with it.
    EXPECT_EQ(LargestReservableMiB(), reservableBefore) << "largest reservable block, in MiB, before and after";

    const char* result = Convert(entry_.base64Encode, "still here", "GetBase64Encode after the failures");
    EXPECT_STREQ(result, "c3RpbGwgaGVyZQ==");
    EXPECT_STREQ(Convert(entry_.base32Decode, "MFTHIZLS", "GetBase32Decode after the failures"), "after");
    EXPECT_STREQ(Convert(entry_.base32Encode, "after", "GetBase32Encode after the failures"), "MFTHIZLS");
    EXPECT_STREQ(Convert(entry_.base64Decode, "c3RpbGwgaGVyZQ==", "GetBase64Decode after the failures"),
                 "still here");
}

}  // namespace
}  // namespace tessora_test
