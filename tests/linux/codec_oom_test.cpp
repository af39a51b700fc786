// Each internal codec operation, with each of its allocations made to fail
// in turn, returns a Text in the out-of-memory state and keeps nothing; with
// no failure it returns the full result. A truncated result reported as a
// success would be corrupted data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base32/base32.h"
#include "base64/base64.h"
#include "common/conversions.h"
#include "fault_injection/fault_injection.h"
#include "interface/c_string_copy.h"

namespace tessora {
namespace {

// One operation reachable through both of its overloads, so that the Text tests and the
// ByteSequence tests share the same input and expected output.
struct CodecCase {
    const char* name;
    std::function<Text(const Text&)> throughText;
    std::function<Text(const ByteSequence&)> throughBytes;
    const char* input;
    const char* expected;
};

// The parameter type of each lambda selects the overload. The URL-safe rows use the bytes FB FF
// because their 6-bit groups are 62, 63 and 60, which gives "-_8" and so covers both characters
// that differ from the standard alphabet.
const CodecCase kCases[] = {
    {"Base64Encode", [](const Text& t) { return Base64Encode(t); },
     [](const ByteSequence& b) { return Base64Encode(b); }, "foobar", "Zm9vYmFy"},
    {"Base64UrlEncode", [](const Text& t) { return Base64UrlEncode(t); },
     [](const ByteSequence& b) { return Base64UrlEncode(b); }, "\xfb\xff", "-_8"},
    {"Base64Decode", [](const Text& t) { return Base64Decode(t); },
     [](const ByteSequence& b) { return Base64Decode(b); }, "Zm9vYg==", "foob"},
    {"Base64UrlDecode", [](const Text& t) { return Base64UrlDecode(t); },
     [](const ByteSequence& b) { return Base64UrlDecode(b); }, "-_8", "\xfb\xff"},
    {"Base32Encode", [](const Text& t) { return Base32Encode(t, false); },
     [](const ByteSequence& b) { return Base32Encode(b, false); }, "fooba", "MZXW6YTB"},
    {"Base32Encode unpadded", [](const Text& t) { return Base32Encode(t, true); },
     [](const ByteSequence& b) { return Base32Encode(b, true); }, "f", "MY"},
    {"Base32Decode", [](const Text& t) { return Base32Decode(t); },
     [](const ByteSequence& b) { return Base32Decode(b); }, "MZXW6===", "foo"},
};

// Plain values copied out of the result, so that an Outcome can outlive the Text without holding a
// block that would count as live.
struct Outcome {
    bool valid = false;
    bool matches = false;
    tessora_test::AllocationReport report;
};

// Runs `operation` with the failAt-th allocation failing; the result is
// inspected and released before counting stops, so a leak shows as a live
// block.
template <typename Operation>
Outcome RunFailing(unsigned failAt, const char* expected, Operation operation) {
    Outcome outcome;
    tessora_test::StartCountingAllocations(failAt);
    {
        const Text result = operation();
        outcome.valid = result.IsValid();
        // The sizes are compared first, so memcmp never reads past the end of expected. The extra
        // byte checks the terminator too: for "foob" five bytes are compared.
        outcome.matches = result.size() == std::strlen(expected) &&
                          std::memcmp(result.Terminated(), expected, result.size() + 1) == 0;
    }
    outcome.report = tessora_test::StopCountingAllocations();
    return outcome;
}

// Fails every allocation in turn until the operation makes no more;
// returns how many it made.
template <typename Operation>
unsigned ExpectEveryFailureReported(const char* expected, Operation operation) {
    // An operation with two allocations takes three passes: the first fails allocation 1, the
    // second fails allocation 2, and the third meets no failure and returns 2. The limit of 10
    // keeps a runaway operation from looping forever.
    for (unsigned failAt = 1; failAt <= 10; ++failAt) {
        SCOPED_TRACE("failing allocation " + std::to_string(failAt));
        const Outcome outcome = RunFailing(failAt, expected, operation);
        // Checked on failing and successful passes alike: blocks obtained before the failure must
        // be released as well.
        EXPECT_EQ(outcome.report.liveBlocks, 0);
        // No injected failure means that the operation finished with fewer than failAt
        // allocations, so the complete result is due.
        if (!outcome.report.injectedFailure) {
            EXPECT_TRUE(outcome.valid);
            EXPECT_TRUE(outcome.matches);
            return outcome.report.allocations;
        }
        EXPECT_FALSE(outcome.valid);
    }
    ADD_FAILURE() << "the operation never completed";
    return 0;
}

TEST(CodecOutOfMemory, TextOverloadsFailAtTheByteCopyAndTheResult) {
    for (const CodecCase& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        // Built before counting starts, so its own allocations are neither counted nor made to
        // fail.
        const Text input = TextFromCString(testCase.input);
        const unsigned allocations =
            ExpectEveryFailureReported(testCase.expected, [&] { return testCase.throughText(input); });
        // One allocation for the bytes copied from the Text and one for the result. A different
        // count means that the operation allocates differently, even if it reports every failure
        // properly.
        EXPECT_EQ(allocations, 2u);
    }
}

TEST(CodecOutOfMemory, ByteSequenceOverloadsFailAtTheResult) {
    for (const CodecCase& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        const Text text = TextFromCString(testCase.input);
        // The conversion to bytes is done ahead of the counted region, which leaves only the
        // result's allocation to fail.
        const ByteSequence input = BytesOfText(text);
        const unsigned allocations =
            ExpectEveryFailureReported(testCase.expected, [&] { return testCase.throughBytes(input); });
        EXPECT_EQ(allocations, 1u);
    }
}

TEST(CodecOutOfMemory, AnInvalidInputGivesAnInvalidResultWithoutAllocating) {
    for (const CodecCase& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        // The invalid argument is created inside the counted region, so the zero below covers its
        // construction as well as the call. The empty expected text only feeds matches, which this
        // test does not look at.
        const Outcome throughText = RunFailing(0, "", [&] { return testCase.throughText(Text::OutOfMemory()); });
        EXPECT_FALSE(throughText.valid);
        EXPECT_EQ(throughText.report.allocations, 0u);
        const Outcome throughBytes =
            RunFailing(0, "", [&] { return testCase.throughBytes(ByteSequence::OutOfMemory()); });
        EXPECT_FALSE(throughBytes.valid);
        EXPECT_EQ(throughBytes.report.allocations, 0u);
    }
}

}  // namespace
}  // namespace tessora
