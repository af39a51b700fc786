/*
 * Writes a label, the byte count and rows of two-digit hex to stderr.
 */
#include "hex_dump.h"

#include <cstdio>

namespace tessora_fuzz {

void HexDump(const char* label, const std::string& bytes) {
    std::fprintf(stderr, "  %s, %zu bytes:", label, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 32 == 0) std::fprintf(stderr, "\n    ");
        // Without the step through unsigned char, a signed 0x80 would print as ffffff80.
        std::fprintf(stderr, " %02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    }
    std::fprintf(stderr, "\n");
}

}  // namespace tessora_fuzz
