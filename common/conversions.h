// Copies between Text and ByteSequence. Each copy keeps every byte, zero
// bytes and bytes of 0x80 and above included, with the same bit pattern.
#ifndef TESSORA_COMMON_CONVERSIONS_H
#define TESSORA_COMMON_CONVERSIONS_H

#include "common/owned_array.h"

namespace tessora {

// The characters of `text`, its length bounding the copy.
ByteSequence BytesOfText(const Text& text) noexcept;

}  // namespace tessora

#endif
