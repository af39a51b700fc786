/*
 * Builds the codec cases for the thread tests, runs them and keeps score. MakeCodecCases crosses a
 * table of operations with the sizes and has the reference loops compute each expected result on
 * the calling thread. Worker threads then pass a StartingGate, call RunCase on the shared cases,
 * which they only read, and write to a ThreadRecord of their own, so the records need no lock.
 * ExpectEveryCheckPassed turns the records into GoogleTest results after the join.
 */
#include "threads/thread_cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base32/base32.h"
#include "base64/base64.h"
#include "support/owned_copies.h"
#include "support/random_text.h"
#include "support/reference_outputs.h"

namespace tessora_test {

namespace {

using tessora::ByteSequence;
using tessora::Text;

const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

const unsigned char* UnsignedData(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Operation {
    const char* name;
    const char* alphabet;  // what decoder input is made of; null for an encoder
    Text (*throughText)(const Text&);
    Text (*throughBytes)(const ByteSequence&);
    std::string (*reference)(const std::string&);
};

// Lambdas without captures convert to plain function pointers; here they select one overload and
// fix the padding argument. Each entry has its own throughText, and the first-use test relies on
// that pointer changing between neighbours to find where an operation's cases begin.
const Operation kOperations[] = {
    {"Base64Encode", nullptr, [](const Text& t) { return tessora::Base64Encode(t); },
     [](const ByteSequence& b) { return tessora::Base64Encode(b); }, ReferenceBase64Encode},
    {"Base64UrlEncode", nullptr, [](const Text& t) { return tessora::Base64UrlEncode(t); },
     [](const ByteSequence& b) { return tessora::Base64UrlEncode(b); },
     [](const std::string& s) {
         return Base64EncodedByReference(UnsignedData(s), s.size(), kBase64UrlAlphabet, false);
     }},
    {"Base32Encode", nullptr, [](const Text& t) { return tessora::Base32Encode(t, false); },
     [](const ByteSequence& b) { return tessora::Base32Encode(b, false); }, ReferenceBase32Encode},
    {"Base32Encode omitting padding", nullptr, [](const Text& t) { return tessora::Base32Encode(t, true); },
     [](const ByteSequence& b) { return tessora::Base32Encode(b, true); },
     [](const std::string& s) { return Base32EncodedByReference(UnsignedData(s), s.size(), true); }},
    {"Base64Decode", kBase64Alphabet, [](const Text& t) { return tessora::Base64Decode(t); },
     [](const ByteSequence& b) { return tessora::Base64Decode(b); }, ReferenceBase64Decode},
    {"Base64UrlDecode", kBase64UrlAlphabet, [](const Text& t) { return tessora::Base64UrlDecode(t); },
     [](const ByteSequence& b) { return tessora::Base64UrlDecode(b); },
     [](const std::string& s) {
         return Base64DecodedByReference(UnsignedData(s), s.size(), tessora::Base64UrlDecodeTable);
     }},
    {"Base32Decode", kBase32Alphabet, [](const Text& t) { return tessora::Base32Decode(t); },
     [](const ByteSequence& b) { return tessora::Base32Decode(b); }, ReferenceBase32Decode},
};

// Without "=" a vector kernel converts whole blocks even when they hold
// characters outside the alphabet; with it, blocks go group by group.
const TextMix kDecoderMixes[] = {
    {"alphabet only", 0.0, 0.0},
    {"with characters outside the alphabet", 0.0, 0.08},
    {"with \"=\" and characters outside the alphabet", 0.04, 0.04},
};

CodecCase MakeCase(const Operation& operation, const std::string& name, const std::string& input) {
    return CodecCase{name,
                     operation.throughText,
                     operation.throughBytes,
                     ArrayOf<Text>(input),
                     ArrayOf<ByteSequence>(input),
                     operation.reference(input)};
}

// Explains a comparison that has already failed, testing causes in the order CheckResult does.
// Bytes are read only once the sizes agree, which keeps the index inside both buffers. If every
// byte matches, the terminator is the one cause left.
std::string Describe(const Text& result, const std::string& expected) {
    if (!result.IsValid()) return "the result is in the out-of-memory state";
    if (result.size() != expected.size()) {
        return "got " + std::to_string(result.size()) + " bytes, expected " + std::to_string(expected.size());
    }
    std::size_t at = 0;
    while (at < expected.size() && result.data()[at] == expected[at]) ++at;
    if (at < expected.size()) return "first difference at byte " + std::to_string(at);
    return "no zero byte after the last one";
}

}  // namespace

std::string ReferenceBase64Encode(const std::string& bytes) {
    return Base64EncodedByReference(UnsignedData(bytes), bytes.size(), kBase64Alphabet, true);
}

std::string ReferenceBase64Decode(const std::string& text) {
    return Base64DecodedByReference(UnsignedData(text), text.size(), tessora::Base64DecodeTable);
}

std::string ReferenceBase32Encode(const std::string& bytes) {
    // Here false keeps the padding; the "omitting padding" operation passes true.
    return Base32EncodedByReference(UnsignedData(bytes), bytes.size(), false);
}

std::string ReferenceBase32Decode(const std::string& text) {
    return Base32DecodedByReference(UnsignedData(text), text.size());
}

std::vector<std::size_t> MixedSizes() {
    return {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  15,   16,   17,   23,   24,
            25, 31, 32, 33, 39, 40, 41, 47, 48,  49,  63,  64,  65,  95,   96,   97,   127,  128,
            129, 159, 160, 161, 191, 192, 193, 255, 256, 257, 1000, 4099, 16387};
}

// One generator runs through all the cases in order, so adding or moving an operation, size or mix
// changes the inputs of the cases after it. Each size yields 13 cases: one for each of the four
// encoders and three mixes for each of the three decoders. Six sizes therefore give 78 cases.
std::vector<CodecCase> MakeCodecCases(const std::vector<std::size_t>& sizes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<CodecCase> cases;
    for (const Operation& operation : kOperations) {
        for (std::size_t size : sizes) {
            const std::string prefix = std::string(operation.name) + " of " + std::to_string(size);
            std::string input(size, '\0');
            // For size 0 this points at the string's own terminator, which is valid to address,
            // and no bytes are asked for.
            unsigned char* out = reinterpret_cast<unsigned char*>(&input[0]);
            if (operation.alphabet == nullptr) {
                FillRandomBytes(random, out, size);
                cases.push_back(MakeCase(operation, prefix + " random bytes", input));
                continue;
            }
            for (const TextMix& mix : kDecoderMixes) {
                FillRandomText(random, operation.alphabet, mix, out, size);
                cases.push_back(MakeCase(operation, prefix + " characters, " + mix.name, input));
            }
        }
    }
    return cases;
}

void ThreadRecord::Check(bool passed, const std::string& what) {
    ++checks_;
    if (passed) return;
    ++failed_;
    // Only the first five descriptions are kept, while failed_ goes on counting, so a run that
    // fails everywhere still reports its true total.
    if (failures_.size() < 5) failures_.push_back(what);
}

void ThreadRecord::CheckResult(const Text& result, const CodecCase& codecCase, const char* overload) {
    const std::string& expected = codecCase.expected;
    // The order matters: validity comes first, then size, so memcmp stays within both buffers. An
    // empty expectation skips memcmp, and the terminator is checked last, at the index just past
    // the data.
    const bool matches = result.IsValid() && result.size() == expected.size() &&
                         (expected.empty() || std::memcmp(result.data(), expected.data(), expected.size()) == 0) &&
                         result.Terminated()[result.size()] == '\0';
    // The message is only built for a failure: the passing calls are what
    // the threads are meant to spend their time on.
    Check(matches, matches ? std::string() : codecCase.name + " (" + overload + "): " + Describe(result, expected));
}

void ExpectEveryCheckPassed(const std::vector<ThreadRecord>& records, unsigned long expectedChecks) {
    for (std::size_t thread = 0; thread < records.size(); ++thread) {
        SCOPED_TRACE("thread " + std::to_string(thread));
        const ThreadRecord& record = records[thread];
        // Catches a thread that ran too few cases, which a failure count of zero would not show.
        EXPECT_EQ(record.checks(), expectedChecks);
        std::string described;
        for (const std::string& failure : record.failures()) described += "\n  " + failure;
        EXPECT_EQ(record.failed(), 0u) << "first failures:" << described;
    }
}

// Makes exactly two checks per case, and callers build expectedChecks on that: 78 cases give 156,
// plus one for the argument copy in the first-use test.
void RunCase(const CodecCase& codecCase, ThreadRecord& record) {
    record.CheckResult(codecCase.throughText(codecCase.textInput), codecCase, "Text");
    record.CheckResult(codecCase.throughBytes(codecCase.bytesInput), codecCase, "ByteSequence");
}

// Serves a single opening and needs exactly as many arrivals as the constructor was told; with
// fewer, the waiting threads never return. With a gate for two, the first arrival lowers waiting_
// to 1 and sleeps, and the second lowers it to 0, wakes the other and goes straight on.
void StartingGate::ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
        opened_.notify_all();
        return;
    }
    // The predicate is tested under the lock, so a spurious wake-up goes back to sleep.
    opened_.wait(lock, [this] { return waiting_ == 0; });
}

}  // namespace tessora_test
