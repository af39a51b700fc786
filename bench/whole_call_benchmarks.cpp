// Whole exported calls from 4 KiB to 64 MiB, each function alone and the
// four in turn as a host that uses both pairs calls them (encode, then decode
// what came back), with the page faults and heap allocations per call. A call
// allocates its argument copy, its byte copy and its result afresh and
// releases all but the result: whether the C heap serves those blocks from
// memory it already has, or maps and faults in new pages every time, is what
// decides the speed of the large sizes, and the fault count shows which.
#include <cstdint>
#include <string>

#include "benchmarks.h"
#include "entry_point_cases.h"
#include "heap_counter.h"
#include "page_faults.h"
#include "workload.h"

namespace tessora_bench {

namespace {

constexpr std::size_t kSweepSizes[] = {std::size_t{4} << 10,  std::size_t{64} << 10, std::size_t{1} << 20,
                                       std::size_t{4} << 20,  std::size_t{16} << 20, std::size_t{32} << 20,
                                       std::size_t{64} << 20};

// Calls made before counting, so that the heap has seen the sizes of the
// call once: the figures are those of a host that converts data of one size
// over and over, not those of its first call.
constexpr int kWarmUpRounds = 3;

// Counts what the calls of the timed loop do; `calls` is the number of
// exported calls per iteration.
class CallCounters {
public:
    CallCounters() : heapCounted_(HeapCountingProblem().empty()), faultProblem_(PageFaultProblem()) {}

    void Start() {
        if (heapCounted_) StartHeapCounting();
        faultsBefore_ = PageFaultsSoFar();
    }

    void Stop(benchmark::State& state, int calls) {
        const PageFaultCount faultsAfter = PageFaultsSoFar();
        const unsigned long long allocations = heapCounted_ ? StopHeapCounting() : 0;
        const double callCount = static_cast<double>(state.iterations()) * calls;
        std::string label;
        if (heapCounted_) {
            state.counters["allocs_per_call"] = static_cast<double>(allocations) / callCount;
        } else {
            label = "allocations not counted: " + HeapCountingProblem();
        }
        if (faultProblem_.empty() && faultsBefore_.known && faultsAfter.known) {
            state.counters["faults_per_call"] =
                static_cast<double>(faultsAfter.faults - faultsBefore_.faults) / callCount;
        } else {
            label += (label.empty() ? "" : "; ") + std::string("faults not counted: ") +
                     (faultProblem_.empty() ? "no count" : faultProblem_);
        }
        if (!label.empty()) state.SetLabel(label);
    }

private:
    bool heapCounted_;
    std::string faultProblem_;
    PageFaultCount faultsBefore_;
};

void SingleCallBenchmark(benchmark::State& state, const EntryPointCase* function, std::size_t size) {
    const Buffer& in = (WorkloadOf(size).*function->benchmarkCase->input)();
    for (int round = 0; round < kWarmUpRounds; ++round) {
        if (!GivesReferenceResult(*function, size)) {
            state.SkipWithError("result differs from the reference loop's");
            return;
        }
    }

    CallCounters counters;
    counters.Start();
    for (auto _ : state) {
        const char* result = function->call(in.chars());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    counters.Stop(state, 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
}

// One round trip through each pair; the decoders read the encode buffer
// through the pointer the encoder returned, as chained host code does.
// Returns false if a decoder did not give the bytes back.
bool RoundTrips(const Buffer& bytes) {
    const char* base64 = GetBase64Encode(bytes.chars());
    const bool base64Back = bytes.SameContent(reinterpret_cast<const unsigned char*>(GetBase64Decode(base64)),
                                              bytes.size());
    const char* base32 = GetBase32Encode(bytes.chars());
    const bool base32Back = bytes.SameContent(reinterpret_cast<const unsigned char*>(GetBase32Decode(base32)),
                                              bytes.size());
    return base64Back && base32Back;
}

void InTurnBenchmark(benchmark::State& state, std::size_t size) {
    const Buffer& bytes = WorkloadOf(size).Bytes();
    for (int round = 0; round < kWarmUpRounds; ++round) {
        if (!RoundTrips(bytes)) {
            state.SkipWithError("a round trip did not give the bytes back");
            return;
        }
    }

    CallCounters counters;
    counters.Start();
    for (auto _ : state) {
        const char* base64 = GetBase64Encode(bytes.chars());
        benchmark::DoNotOptimize(GetBase64Decode(base64));
        const char* base32 = GetBase32Encode(bytes.chars());
        benchmark::DoNotOptimize(GetBase32Decode(base32));
        benchmark::ClobberMemory();
    }
    counters.Stop(state, 4);
    // The input of all four calls: the bytes twice and the two texts.
    const std::size_t perRound = 2 * size + Base64EncodedSize(size) + Base32EncodedSize(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(perRound));
}

}  // namespace

void RegisterWholeCallBenchmarks() {
    for (const std::size_t size : kSweepSizes) {
        for (const EntryPointCase& function : kEntryPoints) {
            Register(std::string("WholeCall/") + function.name, size, SingleCallBenchmark, &function, size);
        }
        Register("WholeCall/InTurn", size, InTurnBenchmark, size);
    }
}

}  // namespace tessora_bench
