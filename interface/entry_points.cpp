// The four exported functions and the frame they share: copy the argument,
// run the codec, hand its result over to the result buffer, return a pointer
// to the buffer's characters.
#include "interface/tessora.h"

#include <utility>

#include "base32/base32.h"
#include "base64/base64.h"
#include "interface/c_string_copy.h"
#include "interface/raise_out_of_memory.h"
#include "interface/result_buffers.h"

#if defined(_WIN32)
// Exported by name and ordinal through the module definition file.
#define TESSORA_EXPORTED
#else
#define TESSORA_EXPORTED __attribute__((visibility("default")))
#endif

namespace tessora {

namespace {

using TextCodec = Text (*)(const Text&) noexcept;

// Returns false when memory ran out. Every local of the call has been
// released by the time it returns, and the buffer is only touched once the
// codec has finished, so an argument that points into the buffer itself is
// read intact and a failed call leaves the buffer as it was.
bool ConvertInto(const char* argument, TextCodec codec, Text& buffer) noexcept {
    Text argumentCopy = TextFromCString(argument);
    if (!argumentCopy.IsValid()) return false;
    Text result = codec(argumentCopy);
    if (!result.IsValid()) return false;
    buffer = std::move(result);
    return true;
}

const char* RunEntryPoint(const char* argument, TextCodec codec, Text& buffer) {
    if (!ConvertInto(argument, codec, buffer)) RaiseOutOfMemory();
    return buffer.Terminated();
}

// The exported Base32 encoder always pads.
Text Base32EncodePadded(const Text& bytes) noexcept { return Base32Encode(bytes, false); }

}  // namespace

}  // namespace tessora

extern "C" {

TESSORA_EXPORTED const char* TESSORA_CALL GetBase32Decode(const char* text) {
    return tessora::RunEntryPoint(text, tessora::Base32Decode, tessora::DecodeResult);
}

TESSORA_EXPORTED const char* TESSORA_CALL GetBase32Encode(const char* bytes) {
    return tessora::RunEntryPoint(bytes, tessora::Base32EncodePadded, tessora::EncodeResult);
}

TESSORA_EXPORTED const char* TESSORA_CALL GetBase64Decode(const char* text) {
    return tessora::RunEntryPoint(text, tessora::Base64Decode, tessora::DecodeResult);
}

TESSORA_EXPORTED const char* TESSORA_CALL GetBase64Encode(const char* bytes) {
    return tessora::RunEntryPoint(bytes, tessora::Base64Encode, tessora::EncodeResult);
}

}  // extern "C"
