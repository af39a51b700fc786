#include "base64/base64.h"

#include <cstdint>

#include "base64/base64_dispatch.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/conversions.h"

namespace tessora {

Text Base64DecodeWith(const ByteSequence& text, const DecodeTable& table) noexcept {
    if (!text.IsValid()) return Text::OutOfMemory();
    // Every four characters complete three bytes; a partial group of two or
    // three completes one or two. Bytes completed by "=" are not written, so
    // this is the most the output can hold.
    const std::size_t capacity = text.size() / 4 * 3 + text.size() % 4 * 3 / 4;
    Text output = Text::WithLength(capacity);
    if (!output.IsValid() || capacity == 0) return output;

    const Base64Symbols symbols = SymbolsOfTable(table);
    std::size_t written = 0;
    const Base64Kernels& kernels = Base64KernelsFor(ActiveKernelSet(), symbols);
    const std::size_t consumed = kernels.decode(text.data(), text.size(), output.data(), &written, symbols);
    written += Base64DecodeReference(text.data() + consumed, text.size() - consumed, output.data() + written, table);
    output.Shorten(written);
    return output;
}

Text Base64Decode(const ByteSequence& text) noexcept { return Base64DecodeWith(text, Base64DecodeTable); }

Text Base64Decode(const Text& text) noexcept { return Base64Decode(BytesOfText(text)); }

Text Base64UrlDecode(const ByteSequence& text) noexcept { return Base64DecodeWith(text, Base64UrlDecodeTable); }

Text Base64UrlDecode(const Text& text) noexcept { return Base64UrlDecode(BytesOfText(text)); }

}  // namespace tessora
