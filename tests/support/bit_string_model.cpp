/*
 * Converts between bytes and text by way of a string holding one '0' or '1' per bit, highest bit
 * first. Encode and Decode do the work for any symbol width, and the named Base64 and Base32
 * functions only fix the width, the group length and, for Base32, the alphabet. No state is kept
 * between calls.
 */
#include "support/bit_string_model.h"

namespace tessora_model {

// A character's position is its value in both directions, so the order matters. The header's
// extern declarations give these const arrays external linkage.
const char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

namespace {

std::string BitsOfBytes(const std::string& bytes) {
    std::string bits;
    bits.reserve(bytes.size() * 8);
    for (char c : bytes) {
        const unsigned byte = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit) bits.push_back(((byte >> bit) & 1u) != 0 ? '1' : '0');
    }
    return bits;
}

// The caller keeps start + count within the string; "01100" gives 12.
unsigned ValueOfBits(const std::string& bits, std::size_t start, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = start; i < start + count; ++i) value = value * 2 + (bits[i] == '1' ? 1u : 0u);
    return value;
}

}  // namespace

std::string Encode(const std::string& bytes, const std::string& alphabet, std::size_t width,
                   std::size_t groupLength, bool pad) {
    std::string bits = BitsOfBytes(bytes);
    // Without this fill the last ValueOfBits call would read past the bits. "f" has 8 bits, so 4
    // zeros make 12: 011001 is 25 and 100000 is 32, giving "Zg".
    if (bits.size() % width != 0) bits.append(width - bits.size() % width, '0');
    std::string text;
    for (std::size_t start = 0; start < bits.size(); start += width) {
        text.push_back(alphabet[ValueOfBits(bits, start, width)]);
    }
    if (pad && text.size() % groupLength != 0) text.append(groupLength - text.size() % groupLength, '=');
    return text;
}

std::string Decode(const std::string& text, const std::string& alphabet, std::size_t width) {
    std::string bits;
    bits.reserve(text.size() * width);
    for (char c : text) {
        const std::size_t position = alphabet.find(c);
        const unsigned value = position == std::string::npos ? 0u : static_cast<unsigned>(position);
        // The test comes before the decrement, so the unsigned counter visits width - 1 down to 0
        // and stops.
        for (std::size_t bit = width; bit-- > 0;) bits.push_back(((value >> bit) & 1u) != 0 ? '1' : '0');
    }
    std::string bytes;
    for (std::size_t k = 0; k < bits.size() / 8; ++k) {
        // Always a valid index, as bit 8k+7 lies within the bits. For "Zg==" bytes 0, 1 and 2 are
        // completed by characters 1, 2 and 3, so only byte 0 is kept.
        const std::size_t completedBy = (8 * k + 7) / width;
        // Goes on instead of stopping: "=" in mid-text drops the bytes it completes, and later
        // ones still count.
        if (text[completedBy] == '=') continue;
        bytes.push_back(static_cast<char>(ValueOfBits(bits, 8 * k, 8)));
    }
    return bytes;
}

std::string Base64(const std::string& bytes, const std::string& alphabet, bool pad) {
    return Encode(bytes, alphabet, 6, 4, pad);
}

std::string Base32(const std::string& bytes, bool pad) { return Encode(bytes, kBase32Alphabet, 5, 8, pad); }

std::string Base64Decode(const std::string& text, const std::string& alphabet) { return Decode(text, alphabet, 6); }

std::string Base32Decode(const std::string& text) { return Decode(text, kBase32Alphabet, 5); }

}  // namespace tessora_model
