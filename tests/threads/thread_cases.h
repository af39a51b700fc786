// Shared by the thread tests: codec cases whose expected results come from
// the reference loops alone, so that they can be prepared without a single
// codec call (and so without the dispatcher choosing anything yet); a gate
// that lets every thread start its work at the same moment; and the record
// in which each thread keeps what it checked, because GoogleTest assertions
// are only used on the main thread (the Windows build of GoogleTest has no
// thread support).
#ifndef TESSORA_TESTS_THREADS_THREAD_CASES_H
#define TESSORA_TESTS_THREADS_THREAD_CASES_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "common/owned_array.h"

namespace tessora_test {

// One codec operation on one input, through both of its overloads.
struct CodecCase {
    std::string name;  // operation and input, for failure messages
    tessora::Text (*throughText)(const tessora::Text&);
    tessora::Text (*throughBytes)(const tessora::ByteSequence&);
    // The same bytes twice; every thread reads these very objects.
    tessora::Text textInput;
    tessora::ByteSequence bytesInput;
    std::string expected;
};

// Every internal operation (the Base64, URL-safe Base64 and Base32 encoders
// and decoders, Base32 with and without padding) on inputs of each of the
// given sizes: random bytes for the encoders, and for the decoders text of
// alphabet characters only, text with characters outside the alphabet, and
// text that also holds "=".
std::vector<CodecCase> MakeCodecCases(const std::vector<std::size_t>& sizes, unsigned seed);

// Sizes around every group and vector block boundary, and a few long inputs
// that spend most of their time in the bulk kernels.
std::vector<std::size_t> MixedSizes();

// What the entry points must return, from the reference loops.
std::string ReferenceBase64Encode(const std::string& bytes);
std::string ReferenceBase64Decode(const std::string& text);
std::string ReferenceBase32Encode(const std::string& bytes);
std::string ReferenceBase32Decode(const std::string& text);

// What one thread checked, read by the main thread once it has joined.
class ThreadRecord {
public:
    void Check(bool passed, const std::string& what);
    // Compares a result of `codecCase` byte for byte with its expectation,
    // the terminating zero included.
    void CheckResult(const tessora::Text& result, const CodecCase& codecCase, const char* overload);
    unsigned long checks() const { return checks_; }
    unsigned long failed() const { return failed_; }
    // The first few failures, described.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    unsigned long checks_ = 0;
    unsigned long failed_ = 0;
    std::vector<std::string> failures_;
};

// On the main thread, once every thread has joined: each made exactly
// `expectedChecks` checks, so that none stopped early, and none failed.
void ExpectEveryCheckPassed(const std::vector<ThreadRecord>& records, unsigned long expectedChecks);

// Runs `codecCase` through both overloads and records whether each matched.
void RunCase(const CodecCase& codecCase, ThreadRecord& record);

// Holds every thread until the last one has arrived.
class StartingGate {
public:
    explicit StartingGate(unsigned threads) : waiting_(threads) {}
    void ArriveAndWait();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    unsigned waiting_;
};

}  // namespace tessora_test

#endif
