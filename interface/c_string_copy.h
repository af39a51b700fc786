// The copy of a host's argument that a call works on.
#ifndef TESSORA_INTERFACE_C_STRING_COPY_H
#define TESSORA_INTERFACE_C_STRING_COPY_H

#include "common/owned_array.h"

namespace tessora {

// The characters before the first zero byte, each byte kept with its bit
// pattern; a null pointer reads as empty.
Text TextFromCString(const char* string) noexcept;

}  // namespace tessora

#endif
