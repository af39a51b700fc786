// How the fuzzers show the bytes of a failing case on stderr.
#ifndef TESSORA_FUZZ_HEX_DUMP_H
#define TESSORA_FUZZ_HEX_DUMP_H

#include <string>

namespace tessora_fuzz {

// Thirty-two bytes a line, after a label and the length.
void HexDump(const char* label, const std::string& bytes);

}  // namespace tessora_fuzz

#endif
