// The length of a host's C string, at memory speed: the C runtime's strlen
// is not always vectorised (Wine's msvcrt reads a byte at a time), and every
// entry-point call measures its whole argument first. On Windows the SSE2
// loop below replaces it; elsewhere the C runtime's own is used.
#ifndef TESSORA_INTERFACE_C_STRING_LENGTH_H
#define TESSORA_INTERFACE_C_STRING_LENGTH_H

#include <cstddef>

namespace tessora {

std::size_t CStringLength(const char* string) noexcept;

// Needs SSE2. Reads whole aligned 16-byte blocks, which never cross a page
// boundary, so it never touches a page that holds no byte of the string.
std::size_t CStringLengthSse2(const char* string) noexcept;

}  // namespace tessora

#endif
