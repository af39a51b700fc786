/*
 * Defines both Base64 alphabets, which differ only in symbols 62 and 63, and derives their decode
 * tables at compile time.
 */
#include "base64/base64.h"

namespace tessora {

// The header's extern declarations give these constexpr objects external linkage.
constexpr char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64UrlAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr DecodeTable Base64DecodeTable = DecodeTableFromAlphabet(kBase64Alphabet);
constexpr DecodeTable Base64UrlDecodeTable = DecodeTableFromAlphabet(kBase64UrlAlphabet);

}  // namespace tessora
