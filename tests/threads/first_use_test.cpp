// Threads that start using a library nobody has called yet. Both copies of
// the code make their choices on first use (the kernel set, and on Windows
// the C string length routine), so the first calls of several threads race
// to make them:
//   - the internal library, linked into this program, from eight threads;
//   - the shipped library, loaded here for the first time, from two threads
//     that call an encoder and a decoder entry point at the same time, which
//     the library allows because they write different result buffers.
// Nothing in this program may call a codec before FirstUse runs: it is the
// first test, and this program has no kernel-set environment that would pin
// a set at start-up. Under ThreadSanitizer an unsynchronised choice, or any
// state that the two entry points share, fails the test.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/kernel_sets.h"
#include "interface/c_string_copy.h"
#include "support/random_text.h"
#include "support/shipped_library.h"
#include "threads/thread_cases.h"

namespace tessora_test {
namespace {

// Where each operation's cases begin in the list; the first case of each is
// on the first (and longest) size, so that it reaches the bulk kernels.
std::vector<std::size_t> FirstCaseOfEachOperation(const std::vector<CodecCase>& cases) {
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (i == 0 || cases[i].throughText != cases[i - 1].throughText) firsts.push_back(i);
    }
    return firsts;
}

TEST(FirstUse, ThreadsRacingToTheFirstCallAllGetTheBestKernelSet) {
    constexpr unsigned kThreads = 8;
    // Built with the reference loops only: no codec has been called yet.
    const std::vector<CodecCase> cases = MakeCodecCases({1000, 100, 64, 5, 1, 0}, 1);
    const std::vector<std::size_t> firsts = FirstCaseOfEachOperation(cases);
    ASSERT_EQ(firsts.size(), 7u);
    const std::string longArgument(1000, 'x');

    std::vector<ThreadRecord> records(kThreads);
    // Each thread notes the set it saw chosen, as a name, or null before then.
    std::vector<const char*> chosen(kThreads, nullptr);
    StartingGate gate(kThreads);
    std::vector<std::thread> threads;
    for (unsigned thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            ThreadRecord& record = records[thread];
            const auto copyArgument = [&] {
                record.Check(tessora::TextFromCString(longArgument.c_str()).size() == longArgument.size(),
                             "TextFromCString of 1000 characters");
            };
            gate.ArriveAndWait();
            // Half of the threads begin with the argument copy, the other
            // half with a codec, each with a different operation.
            if (thread % 2 == 0) copyArgument();
            const std::size_t first = firsts[thread % firsts.size()];
            for (std::size_t i = 0; i < cases.size(); ++i) RunCase(cases[(first + i) % cases.size()], record);
            if (thread % 2 != 0) copyArgument();
            chosen[thread] = tessora::KernelSetName(tessora::ActiveKernelSet());
        });
    }
    for (std::thread& thread : threads) thread.join();

    ExpectEveryCheckPassed(records, cases.size() * 2 + 1);
    const char* const best = tessora::KernelSetName(tessora::BestSupportedKernelSet());
    for (unsigned thread = 0; thread < kThreads; ++thread) {
        ASSERT_NE(chosen[thread], nullptr);
        EXPECT_STREQ(chosen[thread], best) << "thread " << thread;
    }
}

struct EntryPointCall {
    const char* name;
    EntryPoint EntryPoints::*function;
    std::string argument;
    std::string expected;  // as a C string reader sees it
};

// Arguments are C strings, so none may hold a zero byte.
void ReplaceZeroBytes(std::string& s) {
    for (char& c : s) {
        if (c == '\0') c = '\x80';
    }
}

std::string AsCString(const std::string& s) { return s.substr(0, s.find('\0')); }

std::vector<EntryPointCall> EncoderCalls(std::mt19937& random) {
    std::vector<EntryPointCall> calls;
    for (std::size_t size : MixedSizes()) {
        std::string bytes(size, '\0');
        FillRandomBytes(random, reinterpret_cast<unsigned char*>(&bytes[0]), size);
        ReplaceZeroBytes(bytes);
        calls.push_back({"GetBase64Encode", &EntryPoints::base64Encode, bytes, ReferenceBase64Encode(bytes)});
        calls.push_back({"GetBase32Encode", &EntryPoints::base32Encode, bytes, ReferenceBase32Encode(bytes)});
    }
    return calls;
}

std::vector<EntryPointCall> DecoderCalls(std::mt19937& random) {
    const TextMix mixes[] = {{"alphabet only", 0.0, 0.0}, {"lenient", 0.03, 0.05}};
    const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string base32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::vector<EntryPointCall> calls;
    for (std::size_t size : MixedSizes()) {
        for (const TextMix& mix : mixes) {
            std::string text(size, '\0');
            unsigned char* out = reinterpret_cast<unsigned char*>(&text[0]);
            FillRandomText(random, base64, mix, out, size);
            ReplaceZeroBytes(text);
            calls.push_back({"GetBase64Decode", &EntryPoints::base64Decode, text, AsCString(ReferenceBase64Decode(text))});
            FillRandomText(random, base32, mix, out, size);
            ReplaceZeroBytes(text);
            calls.push_back({"GetBase32Decode", &EntryPoints::base32Decode, text, AsCString(ReferenceBase32Decode(text))});
        }
    }
    return calls;
}

// Every call's text is copied before the thread's next call, which is as
// long as the library keeps it.
void RunCalls(const EntryPoints& entry, const std::vector<EntryPointCall>& calls, unsigned rounds,
              ThreadRecord& record) {
    for (unsigned round = 0; round < rounds; ++round) {
        for (const EntryPointCall& call : calls) {
            const char* result = (entry.*call.function)(call.argument.c_str());
            const std::string text = result != nullptr ? std::string(result) : std::string("(null)");
            const bool matches = text == call.expected;
            record.Check(matches, matches ? std::string()
                                          : std::string(call.name) + " of " + std::to_string(call.argument.size()) +
                                                " characters gave " + std::to_string(text.size()) + ", expected " +
                                                std::to_string(call.expected.size()));
        }
    }
}

TEST(EntryPointsOnTwoThreads, AnEncoderAndADecoderAtTheSameTime) {
    constexpr unsigned kRounds = 20;
    std::mt19937 random(2);
    const std::vector<EntryPointCall> encoderCalls = EncoderCalls(random);
    const std::vector<EntryPointCall> decoderCalls = DecoderCalls(random);

    void* module = LoadShippedLibrary();
    ASSERT_NE(module, nullptr) << "the library did not load";
    const EntryPoints entry = ResolveEntryPoints(module);
    ASSERT_NE(entry.base64Encode, nullptr) << "an entry point is missing";

    std::vector<ThreadRecord> records(2);
    StartingGate gate(2);
    std::thread encoder([&] {
        gate.ArriveAndWait();
        RunCalls(entry, encoderCalls, kRounds, records[0]);
    });
    std::thread decoder([&] {
        gate.ArriveAndWait();
        RunCalls(entry, decoderCalls, kRounds, records[1]);
    });
    encoder.join();
    decoder.join();
    UnloadShippedLibrary(module);

    {
        SCOPED_TRACE("encoder thread");
        ExpectEveryCheckPassed({records[0]}, kRounds * encoderCalls.size());
    }
    {
        SCOPED_TRACE("decoder thread");
        ExpectEveryCheckPassed({records[1]}, kRounds * decoderCalls.size());
    }
}

}  // namespace
}  // namespace tessora_test
