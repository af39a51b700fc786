// Arguments past 4 GiB through the x64 Tessora.dll. A 64-bit process has no
// 2 GiB ceiling, so every length and offset of a call must be a full size_t:
// a length kept in 32 bits would make the call convert a few characters of
// an argument of 2^32 and a few, and an offset wrapped at 2^32 would read
// (or write) the start of a block again. Each result is compared in full
// with an expectation the test computes itself, never with a copy: there is
// no memory for one.
//
// One call holds four big blocks at once: the host's argument, the
// library's copy of it as text, its copy as bytes and the result. The sizes
// are chosen from the memory that the system reports free when the test
// starts, and every block is released before the next case, the library's
// result buffers included.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fault_injection/fault_injection.h"
#include "huge/huge_blocks.h"
#include "support/shipped_library.h"

static_assert(sizeof(void*) == 8, "the test for arguments past 4 GiB is for the x64 DLL");

namespace tessora_test {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
constexpr std::size_t kFourGiB = std::size_t(1) << 32;

// Wine, GoogleTest, page tables and what else the system needs while the
// blocks are held.
constexpr std::uint64_t kHeadroom = 3 * kGiB / 2;

struct FreeMemory {
    std::uint64_t physical = 0;
    std::uint64_t commit = 0;  // what VirtualAlloc and the C heap can still commit
    std::uint64_t Usable() const { return std::min(physical, commit); }
};

FreeMemory FreeMemoryNow() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    FreeMemory memory;
    if (GlobalMemoryStatusEx(&status)) {
        memory.physical = status.ullAvailPhys;
        memory.commit = status.ullAvailPageFile;
    }
    return memory;
}

std::string InMiB(std::uint64_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

std::string Describe(const FreeMemory& memory) {
    return InMiB(memory.physical) + " physical, " + InMiB(memory.commit) + " to commit";
}

// How far a size lies past 2^32, as the output says it.
std::string Size(std::size_t size) {
    if (size >= kFourGiB) return std::to_string(size) + " (4 GiB + " + std::to_string(size - kFourGiB) + ")";
    char gibibytes[32];
    std::snprintf(gibibytes, sizeof gibibytes, "%.2f", static_cast<double>(size) / kGiB);
    return std::to_string(size) + " (" + gibibytes + " GiB, below 4 GiB)";
}

// Every zero byte of `word` becomes 0xA5. The 0x80 bit ends up set in
// exactly the zero bytes, and no carry crosses from one byte to the next.
std::uint64_t WithoutZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t zeroBytes = ~(((word & kLow7) + kLow7) | word | kLow7);
    return word | (zeroBytes >> 7) * 0xA5;
}

// Eight bytes at a time, none of them zero: the arguments are C strings, and
// a decoded zero byte would hide the end of a result from the length check.
// xorshift64's period is far longer than any block here, so what the
// pattern holds 2^32 bytes in is not what it holds at the start, and an
// offset wrapped at 2^32 shows.
class PatternWords {
public:
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return WithoutZeroBytes(state_);
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

unsigned char ByteOf(std::uint64_t word, unsigned k) { return static_cast<unsigned char>(word >> (8 * k)); }

void FillWithPattern(unsigned char* bytes, std::size_t count) {
    PatternWords pattern;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t word = pattern.Next();
        std::memcpy(bytes + i, &word, 8);
    }
    const std::uint64_t last = pattern.Next();
    for (unsigned k = 0; i < count; ++i, ++k) bytes[i] = ByteOf(last, k);
    bytes[count] = 0;
}

const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The Base32 argument: whole groups, and three bytes more as five symbols
// and "===", so that the decoder also has padding to suppress bytes at the
// very end.
constexpr unsigned kTailBytes = 3;
constexpr unsigned kTailSymbols = 5;

std::size_t Base32TextLength(std::size_t groups) { return groups * 8 + 8; }
std::size_t Base32DecodedLength(std::size_t groups) { return groups * 5 + kTailBytes; }

char Symbol(std::uint64_t bits, unsigned shift) { return kBase32Alphabet[(bits >> shift) & 31]; }

// The groups repeat a tile of pattern groups, which is copied: encoding
// 4 GiB afresh would take longer than the call itself. The tile's count of
// groups is an odd prime, so 2^32 characters are no whole number of tiles,
// and what an offset wrapped at 2^32 reads is not what belongs there.
class Base32Tile {
public:
    static constexpr std::size_t kGroups = 65521;

    Base32Tile() : text_(kGroups * 8, '\0'), bytes_(kGroups * 5, '\0') {
        PatternWords pattern;
        for (std::size_t g = 0; g < kGroups; ++g) {
            const std::uint64_t word = pattern.Next();
            std::uint64_t bits = 0;
            for (unsigned k = 0; k < 5; ++k) {
                bytes_[g * 5 + k] = static_cast<char>(ByteOf(word, k));
                bits = bits << 8 | ByteOf(word, k);
            }
            for (unsigned k = 0; k < 8; ++k) text_[g * 8 + k] = Symbol(bits, 35 - 5 * k);
        }
        const std::uint64_t word = pattern.Next();
        std::uint64_t bits = 0;
        for (unsigned k = 0; k < kTailBytes; ++k) {
            tailBytes_[k] = ByteOf(word, k);
            bits = bits << 8 | ByteOf(word, k);
        }
        // 24 bits fill five symbols with one zero bit to spare.
        bits <<= 1;
        for (unsigned k = 0; k < kTailSymbols; ++k) tailText_[k] = Symbol(bits, 5 * (kTailSymbols - 1 - k));
        std::memset(tailText_ + kTailSymbols, '=', 8 - kTailSymbols);
    }

    void Fill(char* text, std::size_t groups) const {
        for (std::size_t g = 0; g < groups; g += kGroups) {
            const std::size_t copied = std::min(kGroups, groups - g);
            std::memcpy(text + g * 8, text_.data(), copied * 8);
        }
        std::memcpy(text + groups * 8, tailText_, 8);
        text[groups * 8 + 8] = '\0';
    }

    // Where `decoded` first differs from what the text of Fill(groups)
    // decodes to (terminating zero included), or kNoDifference. Byte by
    // byte, so that a result shorter than expected is never read past its
    // terminating zero.
    std::size_t FirstDifference(const char* decoded, std::size_t groups) const {
        const std::size_t count = groups * 5;
        std::size_t at = 0;
        while (at < count) {
            const std::size_t tileEnd = std::min(count, at + bytes_.size());
            for (const char* expected = bytes_.data(); at < tileEnd; ++at, ++expected) {
                if (decoded[at] != *expected) return at;
            }
        }
        for (unsigned k = 0; k < kTailBytes; ++k, ++at) {
            if (static_cast<unsigned char>(decoded[at]) != tailBytes_[k]) return at;
        }
        return decoded[at] == '\0' ? kNoDifference : at;
    }

private:
    std::string text_;
    std::string bytes_;
    unsigned char tailBytes_[kTailBytes] = {};
    char tailText_[8] = {};
};

// Content that repeats at 2^32 would let a wrapped offset produce the right
// result; the pattern must not, at the place that matters. Compares up to 64
// bytes from `at` on, as many as the block has; a block that ends before
// `at` has nothing there to wrap.
bool DiffersFromTheStart(const unsigned char* bytes, std::size_t count, std::size_t at) {
    if (at >= count) return true;
    const std::size_t window = std::min<std::size_t>(64, count - at);
    return std::memcmp(bytes, bytes + at, window) != 0;
}

class HugeInputsX64 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadShippedLibrary();
        if (module_ == nullptr) return;
        entry_ = ResolveEntryPoints(module_);
        // Counts the DLL's own allocations, so that a call can be checked for
        // blocks left behind.
        RouteAllocationsOf(module_);
        const FreeMemory memory = FreeMemoryNow();
        std::printf("free memory at the start: %s; each case leaves %s of it to the rest of the system\n",
                    Describe(memory).c_str(), InMiB(kHeadroom).c_str());
    }
    static void TearDownTestSuite() {
        if (module_ != nullptr) UnloadShippedLibrary(module_);
        module_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(module_, nullptr) << "Tessora.dll did not load";
        ASSERT_NE(entry_.base64Encode, nullptr) << "Tessora.dll lacks an entry point";
        // Whatever an earlier case left in the buffers would count against
        // the memory measured below.
        EmptyBuffers();
    }

    // Gives the result buffers' memory back, whether or not the case ran.
    void TearDown() override {
        if (entry_.base64Encode != nullptr) EmptyBuffers();
    }

    static void EmptyBuffers() {
        const char* result = "not called";
        EXPECT_FALSE(CallReportsOutOfMemory(entry_.base64Encode, "", &result));
        EXPECT_STREQ(result, "");
        result = "not called";
        EXPECT_FALSE(CallReportsOutOfMemory(entry_.base32Decode, "", &result));
        EXPECT_STREQ(result, "");
    }

    // The call's result, or null (and a failure) if it ran out of memory.
    // The sizes were chosen to fit, so running out means that the call asked
    // for more than it needs. A successful call keeps one block, its result,
    // and has released its copies of the argument.
    static const char* Convert(EntryPoint function, const char* argument, const std::string& what) {
        const char* result = nullptr;
        StartCountingAllocations(0);
        const bool raised = CallReportsOutOfMemory(function, argument, &result);
        const AllocationReport report = StopCountingAllocations();
        if (raised) {
            ADD_FAILURE() << what << " raised STATUS_NO_MEMORY with " << Describe(FreeMemoryNow()) << " free";
            return nullptr;
        }
        EXPECT_NE(result, nullptr) << what << " returned null";
        EXPECT_EQ(report.liveBlocks, 1) << what << ": blocks of the call still allocated, its result included";
        return result;
    }

    // Empties the buffer that `function` writes and checks that the block
    // of a huge result went back to the heap.
    static void ReleaseResultOf(EntryPoint function, const char* what) {
        const char* result = nullptr;
        StartCountingAllocations(0);
        const bool raised = CallReportsOutOfMemory(function, "", &result);
        const AllocationReport report = StopCountingAllocations();
        ASSERT_FALSE(raised) << what << "(\"\") raised STATUS_NO_MEMORY";
        EXPECT_STREQ(result, "");
        EXPECT_EQ(report.liveBlocks, -1) << what << "(\"\") did not release the previous result";
        std::printf("%s(\"\") released the result; free memory now: %s\n", what, Describe(FreeMemoryNow()).c_str());
    }

    static void* module_;
    static EntryPoints entry_;
};

void* HugeInputsX64::module_ = nullptr;
EntryPoints HugeInputsX64::entry_;

// Decoding costs the least memory for its argument: a Base32 result is only
// 5/8 of it. The argument is 2^32 + 24 characters where the memory allows,
// otherwise as many groups as fit. Either way the count of groups, the
// padded one included, is odd: the vector kernels take two or four groups a
// step, so the last group is left to the codec's own loop, which must find
// it past 2^32 too.
TEST_F(HugeInputsX64, Base32DecodeOfAnArgumentPast4GiBIsExact) {
    const std::size_t preferredGroups = kFourGiB / 8 + 2;
    // Argument, text copy and byte copy, with their terminating zeros, and
    // the result: 29 bytes for each group and some for the tail.
    const auto needed = [](std::size_t groups) {
        const std::uint64_t text = Base32TextLength(groups) + 1;
        return 3 * text + Base32DecodedLength(groups) + 8;
    };
    const FreeMemory memory = FreeMemoryNow();
    const std::uint64_t usable = memory.Usable() > kHeadroom ? memory.Usable() - kHeadroom : 0;
    std::size_t groups = preferredGroups;
    if (needed(groups) > usable) {
        groups = static_cast<std::size_t>(usable / 29) & ~std::size_t(1);
        while (groups > 0 && needed(groups) > usable) groups -= 2;
    }
    if (groups == 0) GTEST_SKIP() << "no memory for even a small argument: " << Describe(memory) << " free";
    const std::size_t length = Base32TextLength(groups);
    const std::size_t decodedLength = Base32DecodedLength(groups);
    std::printf("GetBase32Decode: %s free, %s needed -> argument of %s characters%s\n", Describe(memory).c_str(),
                InMiB(needed(groups)).c_str(), Size(length).c_str(),
                groups == preferredGroups ? "" : "; the largest that fits, not past 4 GiB as intended");

    {
        BigBlock argument(length + 1);
        ASSERT_TRUE(argument.allocated()) << "the test cannot allocate its argument of " << Size(length);
        const Base32Tile tile;
        tile.Fill(argument.chars(), groups);
        ASSERT_TRUE(DiffersFromTheStart(argument.bytes(), length, kFourGiB))
            << "the argument repeats at 2^32, so a wrapped offset would go unnoticed";
        const char* decoded = Convert(entry_.base32Decode, argument.chars(), "GetBase32Decode of " + Size(length));
        ASSERT_NE(decoded, nullptr);
        // The whole result: its length through the one zero byte at its end
        // (the pattern decodes to none elsewhere), and every byte, those
        // that the characters past 2^32 decode to and the last included.
        const std::size_t wrong = tile.FirstDifference(decoded, groups);
        EXPECT_EQ(wrong, kNoDifference) << "the decoded bytes are wrong from byte " << wrong << " of "
                                        << decodedLength << " on";
        std::printf("GetBase32Decode: %s bytes, each as expected: %s\n", Size(decodedLength).c_str(),
                    wrong == kNoDifference ? "yes" : "no");
    }
    ReleaseResultOf(entry_.base32Decode, "GetBase32Decode");
}

// Encoding past 4 GiB both ways: an argument of 2^32 + 3 bytes, whose
// Base64 of 5.3 GiB also has its offsets past 2^32. Where that does not fit,
// an argument of 3 GiB + 3 bytes still takes the result past 2^32; where
// neither fits, the case is skipped.
TEST_F(HugeInputsX64, Base64EncodeOfAnArgumentPast4GiBIsExact) {
    const auto needed = [](std::size_t count) {
        const std::uint64_t copies = 3 * (std::uint64_t(count) + 1);
        return copies + (count + 2) / 3 * 4 + 1;
    };
    const std::size_t candidates[] = {kFourGiB + 3, kFourGiB / 4 * 3 + 3};
    const FreeMemory memory = FreeMemoryNow();
    const std::uint64_t usable = memory.Usable() > kHeadroom ? memory.Usable() - kHeadroom : 0;
    std::size_t count = 0;
    for (const std::size_t candidate : candidates) {
        if (needed(candidate) <= usable) {
            count = candidate;
            break;
        }
    }
    if (count == 0) {
        std::printf("GetBase64Encode: skipped; %s free, %s needed for a result past 4 GiB\n",
                    Describe(memory).c_str(), InMiB(needed(candidates[1])).c_str());
        GTEST_SKIP() << "not enough memory for a result past 4 GiB";
    }
    const std::size_t length = (count + 2) / 3 * 4;
    std::printf("GetBase64Encode: %s free, %s needed -> argument of %s bytes, result of %s characters%s\n",
                Describe(memory).c_str(), InMiB(needed(count)).c_str(), Size(count).c_str(), Size(length).c_str(),
                count == candidates[0] ? "" : "; only the result is past 4 GiB, there is no memory for more");

    {
        BigBlock argument(count + 1);
        ASSERT_TRUE(argument.allocated()) << "the test cannot allocate its argument of " << Size(count);
        FillWithPattern(argument.bytes(), count);
        // The bytes past 2^32, and those whose characters lie past 2^32.
        ASSERT_TRUE(DiffersFromTheStart(argument.bytes(), count, kFourGiB) &&
                    DiffersFromTheStart(argument.bytes(), count, kFourGiB / 4 * 3))
            << "the argument repeats, so a wrapped offset would go unnoticed";
        const char* encoded = Convert(entry_.base64Encode, argument.chars(), "GetBase64Encode of " + Size(count));
        ASSERT_NE(encoded, nullptr);
        // Every character and the zero after the last, "==" included.
        const std::size_t wrong = FirstDifferenceFromBase64(argument.bytes(), count, encoded);
        EXPECT_EQ(wrong, kNoDifference) << "the Base64 text is wrong from character " << wrong << " of " << length
                                        << " on";
        std::printf("GetBase64Encode: %s characters, each as expected: %s\n", Size(length).c_str(),
                    wrong == kNoDifference ? "yes" : "no");
    }
    ReleaseResultOf(entry_.base64Encode, "GetBase64Encode");
}

}  // namespace
}  // namespace tessora_test
