#include "base32/base32.h"

#include <cstdint>

#include "base32/base32_dispatch.h"
#include "base32/base32_reference.h"
#include "common/conversions.h"

namespace tessora {

Text Base32Decode(const ByteSequence& text) noexcept {
    if (!text.IsValid()) return Text::OutOfMemory();
    // Every eight characters complete five bytes; a partial group of m
    // characters completes 5m/8. Bytes completed by "=" are not written, so
    // this is the most the output can hold.
    const std::size_t capacity = text.size() / 8 * 5 + text.size() % 8 * 5 / 8;
    Text output = Text::WithLength(capacity);
    if (!output.IsValid() || capacity == 0) return output;

    std::size_t written = 0;
    const Base32Kernels& kernels = Base32KernelsFor(ActiveKernelSet());
    const std::size_t consumed = kernels.decode(text.data(), text.size(), output.data(), &written, kBase32Symbols);
    written += Base32DecodeReference(text.data() + consumed, text.size() - consumed, output.data() + written);
    output.Shorten(written);
    return output;
}

Text Base32Decode(const Text& text) noexcept { return Base32Decode(BytesOfText(text)); }

}  // namespace tessora
