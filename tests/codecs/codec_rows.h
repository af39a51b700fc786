// The rows that every codec variant is tested on: some bytes, their padded
// standard Base64 and their padded Base32. Each variant's own text comes
// from these two by a converter (URL-safe: "+/" become "-_"; unpadded: the
// "=" go), so one row checks the standard, URL-safe and generic Base64
// encoders, both Base32 settings and every decoder on the same bytes.
#ifndef TESSORA_TESTS_CODECS_CODEC_ROWS_H
#define TESSORA_TESTS_CODECS_CODEC_ROWS_H

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/codec_test_support.h"

namespace tessora_test {

struct CodecRow {
    std::string bytes;
    std::string base64;  // standard alphabet, padded
    std::string base32;  // padded
};

inline void PrintTo(const CodecRow& row, std::ostream* out) { *out << Escaped(row.bytes); }

// The three alphabets, each with its own decode table.
enum class Variant { kBase64, kBase64Url, kBase32 };

inline std::string Unpadded(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

inline std::string UrlSafe(std::string base64) {
    std::replace(base64.begin(), base64.end(), '+', '-');
    std::replace(base64.begin(), base64.end(), '/', '_');
    return base64;
}

// The row's text in the given variant, with or without its padding.
inline std::string EncodingOf(const CodecRow& row, Variant variant, bool padded) {
    std::string text = variant == Variant::kBase32 ? row.base32 : row.base64;
    if (variant == Variant::kBase64Url) text = UrlSafe(text);
    return padded ? text : Unpadded(text);
}

// Bytes whose 6-bit groups run through 0 to 63 in order: their Base64 is the
// whole alphabet, so a wrong or repeated character in either Base64 alphabet
// shows in this row.
inline const std::string& Base64EveryGroupValue() {
    static const std::string bytes =
        ByteString({0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F, 0x41, 0x14, 0x93, 0x51,
                    0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2, 0x9A,
                    0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF});
    return bytes;
}

// The same for Base32's 5-bit groups, 0 to 31.
inline const std::string& Base32EveryGroupValue() {
    static const std::string bytes = ByteString({0x00, 0x44, 0x32, 0x14, 0xC7, 0x42, 0x54, 0xB6, 0x35, 0xCF,
                                                 0x84, 0x65, 0x3A, 0x56, 0xD7, 0xC6, 0x75, 0xBE, 0x77, 0xDF});
    return bytes;
}

inline const std::vector<CodecRow>& CodecRows() {
    static const std::vector<CodecRow> rows = {
        {"", "", ""},
        // RFC 4648 test vectors: every tail length of both codecs.
        {"f", "Zg==", "MY======"},
        {"fo", "Zm8=", "MZXQ===="},
        {"foo", "Zm9v", "MZXW6==="},
        {"foob", "Zm9vYg==", "MZXW6YQ="},
        {"fooba", "Zm9vYmE=", "MZXW6YTB"},
        {"foobar", "Zm9vYmFy", "MZXW6YTBOI======"},
        // Bytes of 0x80 and above are 128 to 255, never sign-extended; in
        // Base64 they also reach "+" and "/", where the variants differ.
        {ByteString({0xFF}), "/w==", "74======"},
        {ByteString({0xFB, 0xFF}), "+/8=", "7P7Q===="},
        {ByteString({0xFB, 0xFF, 0xBF}), "+/+/", "7P736==="},
        {ByteString({0x80, 0x7F}), "gH8=", "QB7Q===="},
        {ByteString({0x80}), "gA==", "QA======"},
        {ByteString({0xFF, 0x80, 0x00}), "/4AA", "76AAA==="},
        {RepeatedByte(0xFF, 5), "//////8=", "77777777"},
        // Zero bytes are ordinary bytes, wherever they stand.
        {ByteString({0x00}), "AA==", "AA======"},
        {ByteString({0x00, 0x00, 0x00}), "AAAA", "AAAAA==="},
        {RepeatedByte(0x00, 5), "AAAAAAA=", "AAAAAAAA"},
        {ByteString({'f', 0x00, 'o', 0x00}), "ZgBvAA==", "MYAG6AA="},
        {ByteString({'f', 'o', 0x00, 'b', 'a'}), "Zm8AYmE=", "MZXQAYTB"},
        // Every symbol of each alphabet once, in order.
        {Base64EveryGroupValue(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
         "AAIIGECRQ4QJFCZQ2OHUCFETKFKZOYMWTNY5PH4CDCRZEWNHUKNKXMW3V7BRZM6TLW36HHV36PP36==="},
        {Base32EveryGroupValue(), "AEQyFMdCVLY1z4RlOlbXxnW+d98=", "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"},
        // Long input stays one unbroken line, padded only at the very end.
        {RepeatedByte(0xFF, 100), std::string(133, '/') + "w==", std::string(160, '7')},
        {RepeatedByte(0xFF, 101), std::string(134, '/') + "8=", std::string(160, '7') + "74======"},
        {RepeatedByte(0xFF, 120), std::string(160, '/'), std::string(192, '7')},
        {RepeatedByte(0x00, 120), std::string(160, 'A'), std::string(192, 'A')},
    };
    return rows;
}

}  // namespace tessora_test

#endif
