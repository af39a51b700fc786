// Every internal codec operation, through both overloads, from eight threads
// at once, all of them reading the very same input objects. Each result must
// equal what the reference loops gave on one thread beforehand. Under
// ThreadSanitizer any state that one call writes and another touches (a
// shared scratch buffer, a table filled on demand, a write into the input)
// fails the test even when the results happen to come out right. The program
// runs once per kernel set, so the vector kernels take part as well as the
// scalar and reference paths.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "threads/thread_cases.h"

namespace tessora_test {
namespace {

constexpr unsigned kThreads = 8;
constexpr unsigned kRounds = 8;

// Each thread runs every case kRounds times, starting at case
// start(thread), and records what it saw.
template <typename Start>
std::vector<ThreadRecord> RunOnEveryThread(const std::vector<CodecCase>& cases, Start start) {
    std::vector<ThreadRecord> records(kThreads);
    StartingGate gate(kThreads);
    std::vector<std::thread> threads;
    for (unsigned thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&cases, &records, &gate, thread, first = start(thread)] {
            gate.ArriveAndWait();
            for (unsigned round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    RunCase(cases[(first + i) % cases.size()], records[thread]);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return records;
}

const std::vector<CodecCase>& Cases() {
    static const std::vector<CodecCase> cases = MakeCodecCases(MixedSizes(), 4648);
    return cases;
}

unsigned long ChecksPerThread() { return kRounds * Cases().size() * 2; }

// Spread over the list, so that at any moment the threads run different
// operations on inputs of different sizes.
TEST(ConcurrentCodecs, DifferentOperationsAtTheSameTime) {
    const std::size_t count = Cases().size();
    ASSERT_NE(count, 0u);
    const std::vector<ThreadRecord> records =
        RunOnEveryThread(Cases(), [count](unsigned thread) { return thread * count / kThreads; });
    ExpectEveryCheckPassed(records, ChecksPerThread());
}

// In step, so that the threads tend to run the same call on the same input
// together: state kept per operation would be shared by all of them.
TEST(ConcurrentCodecs, TheSameCallOnEveryThreadAtTheSameTime) {
    ASSERT_NE(Cases().size(), 0u);
    const std::vector<ThreadRecord> records = RunOnEveryThread(Cases(), [](unsigned) { return std::size_t{0}; });
    ExpectEveryCheckPassed(records, ChecksPerThread());
}

}  // namespace
}  // namespace tessora_test
