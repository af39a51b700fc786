/*
 * Copies a text's bytes into their own sequence; an invalid text or failed allocation yields an
 * invalid one.
 */
#include "common/conversions.h"

#include <cstring>

namespace tessora {

ByteSequence BytesOfText(const Text& text) noexcept {
    if (!text.IsValid()) return ByteSequence::OutOfMemory();
    ByteSequence copy = ByteSequence::WithLength(text.size());
    if (copy.IsValid() && !text.empty()) std::memcpy(copy.data(), text.data(), text.size());
    return copy;
}

}  // namespace tessora
