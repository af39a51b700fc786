// The frame shared by the four entry points: argument copy, the two result
// buffers and the lifetime of the pointers handed out for them.
#include <gtest/gtest.h>

#include <string>

#include "interface/result_buffers.h"
#include "interface/tessora.h"

namespace tessora {
namespace {

using EntryPoint = const char*(TESSORA_CALL*)(const char*);

// Takes the length from size(), not from the terminator, so zero bytes inside a decoded result
// take part in the comparison.
std::string Content(const Text& buffer) { return std::string(buffer.Terminated(), buffer.size()); }

struct EntryPointRow {
    const char* name;
    EntryPoint function;
    Text* buffer;
};

// The two decoders share DecodeResult and the two encoders share EncodeResult, so a call to one
// replaces what its sibling returned.
const EntryPointRow kEntryPoints[] = {
    {"GetBase32Decode", GetBase32Decode, &DecodeResult},
    {"GetBase32Encode", GetBase32Encode, &EncodeResult},
    {"GetBase64Decode", GetBase64Decode, &DecodeResult},
    {"GetBase64Encode", GetBase64Encode, &EncodeResult},
};

TEST(EntryFrame, ReturnsAPointerToItsOwnBuffer) {
    for (const EntryPointRow& row : kEntryPoints) {
        SCOPED_TRACE(row.name);
        // The argument uses only characters found in both alphabets, so the same text gives
        // decoders and encoders a non-empty result.
        const char* result = row.function("MZXW6YTB");
        EXPECT_EQ(result, row.buffer->Terminated());
        EXPECT_EQ(result[row.buffer->size()], '\0');
    }
}

TEST(EntryFrame, EmptyAndNullArgumentsEmptyTheBuffer) {
    for (const EntryPointRow& row : kEntryPoints) {
        for (const char* argument : {"", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(std::string(row.name) + (argument ? " with empty text" : " with null"));
            // Fills the buffer first; otherwise the emptiness checked below could be left over
            // from an earlier call.
            row.function("Zm9vYmFy");
            ASSERT_GT(row.buffer->size(), 0u);
            const char* result = row.function(argument);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result[0], '\0');
            EXPECT_EQ(row.buffer->size(), 0u);
            // The previous result's storage has been given back.
            EXPECT_EQ(row.buffer->data(), nullptr);
        }
    }
}

TEST(EntryFrame, EachBufferIsWrittenOnlyByItsOwnEntryPoints) {
    const char* encoded = GetBase64Encode("foo");
    GetBase32Decode("MZXW6YTBOI======");
    GetBase64Decode("Zm9vYmFyYmF6");
    GetBase32Decode("MY======");
    // Three decodes have run since the pointer was handed out. It must be read here, before the
    // next encode replaces its buffer.
    EXPECT_STREQ(encoded, "Zm9v");
    GetBase32Encode("ab");
    GetBase64Encode("abc");
    EXPECT_EQ(Content(DecodeResult), "f");
    EXPECT_EQ(Content(EncodeResult), "YWJj");
}

TEST(EntryFrame, ChainedCallsReadTheirArgumentIntact) {
    const char* encoded = GetBase64Encode("foo");
    EXPECT_STREQ(encoded, "Zm9v");
    EXPECT_STREQ(GetBase64Decode(encoded), "foo");
    // The argument points into the very buffer this call replaces.
    EXPECT_STREQ(GetBase64Encode(encoded), "Wm05dg==");
    // The inner call gives "MY======"; the outer one encodes those eight characters as 13 symbols
    // and three "=", reading them from the buffer it writes.
    EXPECT_STREQ(GetBase32Encode(GetBase32Encode("f")), "JVMT2PJ5HU6T2===");

    const char* decoded = GetBase32Decode("JVNFQVZWHU6T2===");
    EXPECT_STREQ(decoded, "MZXW6===");
    EXPECT_STREQ(GetBase32Decode(decoded), "foo");
}

TEST(EntryFrame, DecodedZeroBytesStayInTheBuffer) {
    // Q, Q, B, C are 16, 16, 1, 2, which regroup into the bytes 0x41, 0x00, 0x42. The size counts
    // all three, while a C string reader stops after "A".
    const char* result = GetBase64Decode("QQBC");
    EXPECT_EQ(Content(DecodeResult), std::string("A\0B", 3));
    EXPECT_STREQ(result, "A");

    // One zero byte reads as an empty C string; only the size of 1 tells it from an empty result.
    result = GetBase64Decode("AA==");
    EXPECT_EQ(Content(DecodeResult), std::string(1, '\0'));
    EXPECT_EQ(result, DecodeResult.Terminated());
    EXPECT_STREQ(result, "");
}

TEST(EntryFrame, TheArgumentEndsAtItsFirstZeroByte) {
    const char withZero[] = "Zm9v\0Zm9v";
    EXPECT_STREQ(GetBase64Decode(withZero), "foo");
    // Three bytes, not six: the second "Zm9v" lies beyond the zero and is never decoded.
    EXPECT_EQ(DecodeResult.size(), 3u);
    const char bytesWithZero[] = "f\0oo";
    EXPECT_STREQ(GetBase32Encode(bytesWithZero), "MY======");
}

TEST(EntryFrame, HighBytesReachTheCodecUnchanged) {
    // 0xFF splits into 63 and, with four zero bits added, 48: "/" and "w".
    EXPECT_STREQ(GetBase64Encode("\xff"), "/w==");
    EXPECT_STREQ(GetBase32Encode("\xff\x80"), "76AA====");
    // Outside both alphabets: decoded as "A".
    GetBase64Decode("\xc3\xa9\xc3\xa9");
    // Four characters of value 0 make 24 zero bits, hence three zero bytes.
    EXPECT_EQ(Content(DecodeResult), std::string(3, '\0'));
}

TEST(EntryFrame, EqualCallsGiveEqualText) {
    // Copied into a string because the next call replaces the buffer that the returned pointer
    // refers to.
    const std::string first = GetBase64Encode("repeat");
    EXPECT_EQ(std::string(GetBase64Encode("repeat")), first);
    const std::string decodedFirst = GetBase32Decode("OJSXAZLBOQ======");
    EXPECT_EQ(decodedFirst, "repeat");
    EXPECT_EQ(std::string(GetBase32Decode("OJSXAZLBOQ======")), decodedFirst);
}

}  // namespace
}  // namespace tessora
