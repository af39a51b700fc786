#include "common/conversions.h"

#include <cstring>

#include "common/c_string_length.h"

namespace tessora {

namespace {

template <typename Target>
Target CopyOf(const void* source, std::size_t length) noexcept {
    Target copy = Target::WithLength(length);
    if (copy.IsValid() && length != 0) std::memcpy(copy.data(), source, length);
    return copy;
}

}  // namespace

Text TextFromCString(const char* string) noexcept {
    if (string == nullptr) return Text();
    return CopyOf<Text>(string, CStringLength(string));
}

ByteSequence BytesOfText(const Text& text) noexcept {
    if (!text.IsValid()) return ByteSequence::OutOfMemory();
    return CopyOf<ByteSequence>(text.data(), text.size());
}

}  // namespace tessora
