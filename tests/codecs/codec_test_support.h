// Helpers shared by the codec tests (TextOf and BytesOf come from
// support/owned_copies.h): reading a Text back, and comparing
// a codec result byte for byte with a readable hex dump on failure.
#ifndef TESSORA_TESTS_CODECS_CODEC_TEST_SUPPORT_H
#define TESSORA_TESTS_CODECS_CODEC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/owned_array.h"
#include "support/owned_copies.h"

namespace tessora_test {

// A std::string holding exactly the given byte values, for expectations and
// inputs that are easier to read as numbers than as escaped literals.
inline std::string ByteString(std::initializer_list<unsigned> values) {
    std::string bytes;
    for (unsigned value : values) bytes.push_back(static_cast<char>(static_cast<unsigned char>(value)));
    return bytes;
}

// `count` copies of the byte `value`.
inline std::string RepeatedByte(unsigned value, std::size_t count) {
    return std::string(count, static_cast<char>(static_cast<unsigned char>(value)));
}

// The content of a Text, by its length rather than up to its first zero byte.
inline std::string StringOf(const tessora::Text& text) {
    if (text.empty()) return std::string();
    return std::string(text.data(), text.size());
}

// Printable characters as they are, everything else as \xNN, so that zero
// bytes, control characters and bytes of 0x80 and above all show.
inline std::string Escaped(const std::string& bytes) {
    std::string shown = "\"";
    for (char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            shown.push_back(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
            shown += escape;
        }
    }
    shown += "\" (";
    shown += std::to_string(bytes.size());
    shown += " bytes)";
    return shown;
}

// A codec result must be valid, hold exactly the expected bytes and keep the
// zero element after its last character.
inline ::testing::AssertionResult TextEquals(const tessora::Text& actual, const std::string& expected) {
    if (!actual.IsValid()) return ::testing::AssertionFailure() << "result is in the out-of-memory state";
    if (actual.Terminated()[actual.size()] != '\0') {
        return ::testing::AssertionFailure() << "no zero element after the last character";
    }
    const std::string content = StringOf(actual);
    if (content != expected) {
        return ::testing::AssertionFailure() << "got " << Escaped(content) << ", expected " << Escaped(expected);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tessora_test

#endif
