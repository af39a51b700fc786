// The shipped library as a host sees it: loaded at run time, the four entry
// points resolved by name (and on Windows by ordinal), called.
#include <gtest/gtest.h>

#include <string>

#include "support/shipped_library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tessora_test {
namespace {

// The fixture gives every test its own load of the library: SetUp loads it and resolves the
// functions, TearDown unloads whatever module_ then holds. A test that swaps the module must
// therefore leave the current handle in module_.
class ShippedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadShippedLibrary();
        ASSERT_NE(module_, nullptr) << "the library did not load";
        entry_ = ResolveEntryPoints(module_);
        ASSERT_NE(entry_.base64Encode, nullptr) << "an entry point is missing";
    }
    // Runs even when a fatal assertion in SetUp ended it early, so module_ may still be null here.
    void TearDown() override {
        if (module_ != nullptr) UnloadShippedLibrary(module_);
    }

    void* module_ = nullptr;
    // These pointers lead into the loaded module and are dead once it is unloaded, so a reload has
    // to resolve them again.
    EntryPoints entry_;
};

// "Zm9vYg" comes without padding: its 6 characters carry 36 bits, which give 4 whole bytes, and
// the 4 bits left over are dropped.
TEST_F(ShippedLibrary, AllFourConvert) {
    EXPECT_STREQ(entry_.base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_STREQ(entry_.base64Decode("Zm9vYg"), "foob");
    EXPECT_STREQ(entry_.base32Encode("foobar"), "MZXW6YTBOI======");
    EXPECT_STREQ(entry_.base32Decode("MZXW6YTBOI"), "foobar");
}

TEST_F(ShippedLibrary, NullAndEmptyArgumentsGiveEmptyText) {
    for (EntryPoint function : {entry_.base32Decode, entry_.base32Encode, entry_.base64Decode, entry_.base64Encode}) {
        const char* fromNull = function(nullptr);
        ASSERT_NE(fromNull, nullptr);
        EXPECT_STREQ(fromNull, "");
        const char* fromEmpty = function("");
        ASSERT_NE(fromEmpty, nullptr);
        EXPECT_STREQ(fromEmpty, "");
    }
}

// A result pointer stays readable until the next call in the same direction, whether Base32 or
// Base64. The test holds one result of each direction and reads it again after a call in the
// other.
TEST_F(ShippedLibrary, BuffersAreSharedPerDirection) {
    const char* encoded = entry_.base64Encode("foo");
    const char* decoded = entry_.base32Decode("MZXW6===");
    EXPECT_STREQ(encoded, "Zm9v");
    EXPECT_STREQ(decoded, "foo");
    // Replaces the decode buffer only.
    decoded = entry_.base64Decode("YmFy");
    EXPECT_STREQ(encoded, "Zm9v");
    // Replaces the encode buffer only.
    EXPECT_STREQ(entry_.base32Encode("bar"), "MJQXE===");
    EXPECT_STREQ(decoded, "bar");
}

TEST_F(ShippedLibrary, ReloadsWithFreshBuffers) {
    EXPECT_STREQ(entry_.base64Encode("before unload"), "YmVmb3JlIHVubG9hZA==");
    UnloadShippedLibrary(module_);
    // Assigned straight after the unload, so that a failed load leaves null here and TearDown does
    // not unload the old handle a second time.
    module_ = LoadShippedLibrary();
    ASSERT_NE(module_, nullptr);
    entry_ = ResolveEntryPoints(module_);
    ASSERT_NE(entry_.base64Encode, nullptr);
    EXPECT_STREQ(entry_.base64Encode("after"), "YWZ0ZXI=");
}

#if defined(_WIN32)
TEST_F(ShippedLibrary, OrdinalsNameTheSameFunctions) {
    const HMODULE dll = static_cast<HMODULE>(module_);
    const char* names[] = {"GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode"};
    // Ordinals start at 1 and follow the order of names, so ordinal 4 is names[3],
    // GetBase64Encode, which the call at the end relies on.
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        SCOPED_TRACE(names[ordinal - 1]);
        const FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
        ASSERT_NE(byOrdinal, nullptr);
        EXPECT_EQ(byOrdinal, GetProcAddress(dll, names[ordinal - 1]));
    }
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(5)), nullptr);
    const EntryPoint encode = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(4))));
    EXPECT_STREQ(encode("fo"), "Zm8=");
}
#endif

}  // namespace
}  // namespace tessora_test
