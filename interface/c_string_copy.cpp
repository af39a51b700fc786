/*
 * Measures the string once, then copies that many bytes into a newly allocated Text.
 */
#include "interface/c_string_copy.h"

#include <cstring>

#include "interface/c_string_length.h"

namespace tessora {

Text TextFromCString(const char* string) noexcept {
    if (string == nullptr) return Text();
    const std::size_t length = CStringLength(string);
    Text copy = Text::WithLength(length);
    // memcpy needs valid pointers even for zero bytes; a failed allocation goes back to the caller
    // invalid.
    if (copy.IsValid() && length != 0) std::memcpy(copy.data(), string, length);
    return copy;
}

}  // namespace tessora
