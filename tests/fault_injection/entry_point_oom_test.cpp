// Every allocation of an entry-point call is made to fail in turn. Each
// failure must reach the host in the platform's form, leave both result
// buffers and the pointers handed out for them as they were, and release
// everything the call had allocated.
#include <gtest/gtest.h>

#include <string>

#include "fault_injection/fault_injection.h"

namespace tessora_test {
namespace {

struct EntryPointCase {
    const char* name;
    EntryPoint EntryPoints::*function;
    const char* argument;  // null: the argument is the buffer the call writes
    const char* expected;  // as a C string
    unsigned allocations;  // when nothing fails
};


const EntryPointCase kCases[] = {
    {"GetBase64Encode", &EntryPoints::base64Encode, "foobar", "Zm9vYmFy", 3},
    {"GetBase64Decode", &EntryPoints::base64Decode, "Zm9vYmFy", "foobar", 3},
    {"GetBase32Encode", &EntryPoints::base32Encode, "foobar", "MZXW6YTBOI======", 3},
    {"GetBase32Decode", &EntryPoints::base32Decode, "MZXW6YTBOI======", "foobar", 3},
    // Chained: the argument points into the buffer that the call replaces.
    // The decode buffer holds "primed", which Base32 reads as six "A"s: three
    // zero bytes.
    {"GetBase64Encode of its own result", &EntryPoints::base64Encode, nullptr, "ZEdWemMyOXlZUT09", 3},
    {"GetBase32Decode of its own result", &EntryPoints::base32Decode, nullptr, "", 3},
};

class EntryPointOutOfMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadShippedLibrary();
        ASSERT_NE(module_, nullptr);
        RouteAllocationsOf(module_);
        entry_ = ResolveEntryPoints(module_);
    }

    // Fills both buffers with known results, which every failed call must
    // leave in place.
    void Prime() {
        encodePointer_ = entry_.base64Encode("tessora");
        decodePointer_ = entry_.base64Decode("cHJpbWVk");
        encodeBefore_ = encodePointer_;
        decodeBefore_ = decodePointer_;
    }

    void ExpectBuffersUnchanged() {
        EXPECT_EQ(std::string(encodePointer_), encodeBefore_);
        EXPECT_EQ(std::string(decodePointer_), decodeBefore_);
    }

    static void* module_;
    static EntryPoints entry_;
    const char* encodePointer_ = nullptr;
    const char* decodePointer_ = nullptr;
    std::string encodeBefore_;
    std::string decodeBefore_;
};

void* EntryPointOutOfMemory::module_ = nullptr;
EntryPoints EntryPointOutOfMemory::entry_;

TEST_F(EntryPointOutOfMemory, EveryFailedAllocationIsReportedAndChangesNothing) {
    ASSERT_NE(entry_.base64Encode, nullptr);
    for (const EntryPointCase& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        const EntryPoint function = entry_.*testCase.function;
        bool succeeded = false;
        for (unsigned failAt = 1; failAt <= 10 && !succeeded; ++failAt) {
            SCOPED_TRACE("failing allocation " + std::to_string(failAt));
            Prime();
            const bool writesEncode = testCase.function == &EntryPoints::base64Encode ||
                                      testCase.function == &EntryPoints::base32Encode;
            const char* argument = testCase.argument != nullptr ? testCase.argument
                                   : writesEncode              ? encodePointer_
                                                               : decodePointer_;
            const char* result = nullptr;
            StartCountingAllocations(failAt);
            const bool outOfMemory = CallReportsOutOfMemory(function, argument, &result);
            const AllocationReport report = StopCountingAllocations();

            if (report.injectedFailure) {
                EXPECT_TRUE(outOfMemory);
                EXPECT_EQ(report.liveBlocks, 0) << "the failed call leaked";
                ExpectBuffersUnchanged();
            } else {
                succeeded = true;
                ASSERT_FALSE(outOfMemory);
                ASSERT_NE(result, nullptr);
                EXPECT_STREQ(result, testCase.expected);
                // Argument copy, byte copy and result; the old result is
                // released, so the number of live blocks does not change.
                EXPECT_EQ(report.allocations, testCase.allocations);
                EXPECT_EQ(report.liveBlocks, 0);
                EXPECT_EQ(failAt, testCase.allocations + 1) << "some allocation was not tried";
            }
        }
        EXPECT_TRUE(succeeded);
    }
}

TEST_F(EntryPointOutOfMemory, CallsWorkAgainAfterAFailure) {
    ASSERT_NE(entry_.base32Encode, nullptr);
    const char* result = nullptr;
    StartCountingAllocations(1);
    EXPECT_TRUE(CallReportsOutOfMemory(entry_.base32Encode, "foo", &result));
    StopCountingAllocations();
    EXPECT_STREQ(entry_.base32Encode("foo"), "MZXW6===");
    EXPECT_STREQ(entry_.base32Decode("MZXW6==="), "foo");
}

TEST_F(EntryPointOutOfMemory, EmptyArgumentsAllocateNothing) {
    ASSERT_NE(entry_.base64Decode, nullptr);
    for (EntryPoint EntryPoints::*function : {&EntryPoints::base32Decode, &EntryPoints::base32Encode,
                                              &EntryPoints::base64Decode, &EntryPoints::base64Encode}) {
        Prime();
        const char* result = nullptr;
        StartCountingAllocations(1);
        const bool outOfMemory = CallReportsOutOfMemory(entry_.*function, "", &result);
        const AllocationReport report = StopCountingAllocations();
        EXPECT_FALSE(outOfMemory);
        EXPECT_EQ(report.allocations, 0u);
        // The buffer that was written gave its storage back.
        EXPECT_EQ(report.liveBlocks, -1);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, "");
    }
}

}  // namespace
}  // namespace tessora_test
