// Fuzzes the four entry points as a host would call them, arguments that
// point into the result buffers included. What each call must return comes
// from the bit-string model in tests/support, written apart from the
// library, so that a misreading shared by the reference loops and the
// kernels still shows here; a model of both buffers says what each call must
// leave in its buffer and what the other buffer, and the pointer handed out
// for it, must still hold.
//
// The input up to its first zero byte is the host's argument. Each byte
// after that zero is one more call: which entry point, and whether its
// argument is the host's string, the latest result of either buffer, or a
// null pointer. The library never sees those bytes, so they steer the calls
// without changing the argument.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/owned_array.h"
#include "hex_dump.h"
#include "interface/result_buffers.h"
#include "interface/tessora.h"
#include "support/bit_string_model.h"

namespace {

using tessora::Text;

// The exported encoders always pad; the decoders take the standard alphabet.
std::string Base64Encoded(const std::string& bytes) {
    return tessora_model::Base64(bytes, tessora_model::kStandardAlphabet, true);
}

std::string Base64Decoded(const std::string& text) {
    return tessora_model::Base64Decode(text, tessora_model::kStandardAlphabet);
}

std::string Base32Encoded(const std::string& bytes) { return tessora_model::Base32(bytes, true); }

std::string Base32Decoded(const std::string& text) { return tessora_model::Base32Decode(text); }

struct EntryPoint {
    const char* name;
    const char* (*call)(const char*);
    std::string (*expected)(const std::string& argument);
    Text* buffer;
};

// In the order of the export table, so that a script byte's low two bits
// name the ordinal minus one.
const EntryPoint kEntryPoints[] = {
    {"GetBase32Decode", GetBase32Decode, Base32Decoded, &tessora::DecodeResult},
    {"GetBase32Encode", GetBase32Encode, Base32Encoded, &tessora::EncodeResult},
    {"GetBase64Decode", GetBase64Decode, Base64Decoded, &tessora::DecodeResult},
    {"GetBase64Encode", GetBase64Encode, Base64Encoded, &tessora::EncodeResult},
};
const EntryPoint& kBase32Decode = kEntryPoints[0];
const EntryPoint& kBase32Encode = kEntryPoints[1];
const EntryPoint& kBase64Decode = kEntryPoints[2];
const EntryPoint& kBase64Encode = kEntryPoints[3];

enum class Source { kHost, kEncodeResult, kDecodeResult, kNull };
const char* const kSourceNames[] = {"the host's string", "the latest encode result", "the latest decode result",
                                    "a null pointer"};

using tessora_fuzz::HexDump;

std::string ContentOf(const Text& buffer) {
    return buffer.empty() ? std::string() : std::string(buffer.data(), buffer.size());
}

// What each result buffer must hold, and the pointer last handed out for it.
struct BufferModel {
    const Text* buffer;
    std::string content;
    const char* pointer;
};

class Session {
public:
    explicit Session(const std::string& host)
        : host_(host),
          hostCopy_(static_cast<char*>(std::malloc(host.size() + 1))),
          encode_{&tessora::EncodeResult, ContentOf(tessora::EncodeResult), tessora::EncodeResult.Terminated()},
          decode_{&tessora::DecodeResult, ContentOf(tessora::DecodeResult), tessora::DecodeResult.Terminated()} {
        if (hostCopy_ == nullptr) std::abort();
        // Exactly the string and its terminator: a read past it is an
        // AddressSanitizer report.
        std::memcpy(hostCopy_, host.c_str(), host.size() + 1);
    }
    ~Session() { std::free(hostCopy_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Calls `entryPoint` and checks both buffers against the model.
    void Call(const EntryPoint& entryPoint, Source source) {
        const char* argument = ArgumentFrom(source);
        // Read before the call, since the call may release what it points at.
        const std::string argumentText = argument == nullptr ? std::string() : std::string(argument);
        const std::string expected = entryPoint.expected(argumentText);
        BufferModel& written = ModelOf(entryPoint);
        BufferModel& other = &written == &encode_ ? decode_ : encode_;

        const char* result = entryPoint.call(argument);

        step_ = std::string(entryPoint.name) + " of " + kSourceNames[static_cast<int>(source)];
        if (result == nullptr) Fail("returned a null pointer", argumentText, expected, std::string());
        if (result != written.buffer->Terminated()) {
            Fail("returned a pointer that is not its buffer's", argumentText, expected, ContentOf(*written.buffer));
        }
        // Read through the returned pointer, as a host reads it: a decoded
        // result may hold zero bytes, so the length comes from the model.
        if (ContentOf(*written.buffer) != expected ||
            (!expected.empty() && std::memcmp(result, expected.data(), expected.size()) != 0)) {
            Fail("left other content in its buffer than the model", argumentText, expected,
                 ContentOf(*written.buffer));
        }
        if (result[expected.size()] != '\0') Fail("result is not NUL-terminated", argumentText, expected, expected);
        if (std::memcmp(other.pointer, other.content.c_str(), other.content.size() + 1) != 0 ||
            ContentOf(*other.buffer) != other.content) {
            Fail("changed the other buffer, or the text its pointer shows", argumentText, other.content,
                 ContentOf(*other.buffer));
        }
        if (std::memcmp(hostCopy_, host_.c_str(), host_.size() + 1) != 0) {
            Fail("wrote to the host's string", argumentText, host_, std::string(hostCopy_, host_.size()));
        }
        written.content = expected;
        written.pointer = result;
    }

    // Decoding what an encoder made of the host's string gives the string
    // back; it holds no zero byte, so the C string is the whole of it.
    void ExpectRoundTrip(const EntryPoint& encoder, const EntryPoint& decoder) {
        Call(encoder, Source::kHost);
        Call(decoder, Source::kEncodeResult);
        const std::string decoded = ContentOf(*decoder.buffer);
        if (decoded != host_) {
            step_ = std::string(decoder.name) + "(" + encoder.name + "(host's string))";
            Fail("did not give the host's string back", host_, host_, decoded);
        }
    }

    std::size_t ArgumentLength(Source source) const {
        const char* argument = ArgumentFrom(source);
        return argument == nullptr ? 0 : std::strlen(argument);
    }

private:
    const char* ArgumentFrom(Source source) const {
        switch (source) {
            case Source::kHost:
                return hostCopy_;
            case Source::kEncodeResult:
                return encode_.pointer;
            case Source::kDecodeResult:
                return decode_.pointer;
            case Source::kNull:
                break;
        }
        return nullptr;
    }

    BufferModel& ModelOf(const EntryPoint& entryPoint) {
        return entryPoint.buffer == &tessora::EncodeResult ? encode_ : decode_;
    }

    [[noreturn]] void Fail(const char* problem, const std::string& argument, const std::string& expected,
                           const std::string& actual) const {
        std::fprintf(stderr, "\n%s: %s\n", step_.c_str(), problem);
        HexDump("host's string", host_);
        HexDump("argument", argument);
        HexDump("expected", expected);
        HexDump("found", actual);
        std::abort();
    }

    const std::string host_;
    char* const hostCopy_;
    BufferModel encode_;
    BufferModel decode_;
    std::string step_;
};

// Enough for any chain of the four calls to meet every buffer state twice.
constexpr std::size_t kMostScriptCalls = 64;
// Encoding an encode result again grows it by a third (Base64) or more
// (Base32) each time; a script of such calls would soon spend each run on
// one huge string instead of on many small ones.
constexpr std::size_t kLongestScriptArgument = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* const begin = reinterpret_cast<const char*>(data);
    const char* const zero = size == 0 ? nullptr : static_cast<const char*>(std::memchr(begin, 0, size));
    const std::size_t hostLength = zero == nullptr ? size : static_cast<std::size_t>(zero - begin);
    Session session(hostLength == 0 ? std::string() : std::string(begin, hostLength));

    session.ExpectRoundTrip(kBase64Encode, kBase64Decode);
    session.ExpectRoundTrip(kBase32Encode, kBase32Decode);

    // Every argument source into both buffers at least once: a decode
    // result into the encoders (up to its first zero byte), each buffer's
    // result into its own buffer, and the host's string into the decoders.
    session.Call(kBase64Decode, Source::kHost);
    session.Call(kBase64Encode, Source::kDecodeResult);
    session.Call(kBase32Encode, Source::kEncodeResult);
    session.Call(kBase32Decode, Source::kDecodeResult);
    session.Call(kBase32Decode, Source::kHost);
    session.Call(kBase64Decode, Source::kDecodeResult);
    session.Call(kBase32Encode, Source::kDecodeResult);
    session.Call(kBase64Decode, Source::kEncodeResult);
    session.Call(kBase64Encode, Source::kEncodeResult);

    const std::size_t scriptStart = hostLength + 1;
    for (std::size_t i = scriptStart; i < size && i - scriptStart < kMostScriptCalls; ++i) {
        const Source source = static_cast<Source>((data[i] >> 2) & 3);
        if (session.ArgumentLength(source) <= kLongestScriptArgument) session.Call(kEntryPoints[data[i] & 3], source);
    }
    return 0;
}
