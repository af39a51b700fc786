// The four exported functions called as a host calls them, through the
// shared library the build ships: a C string in, the library's pointer out.
// Each is paired with the dispatcher's kernel on the same input, so the cost
// of the frame (argument copy, byte copy, result allocation, buffer swap)
// shows as a ratio.
#include <cstdint>
#include <string>

#include "benchmarks.h"
#include "entry_point_cases.h"
#include "heap_counter.h"
#include "workload.h"

namespace tessora_bench {

const EntryPointCase kEntryPoints[kEntryPointCount] = {
    {"GetBase64Encode", GetBase64Encode, &kBase64Encode},
    {"GetBase64Decode", GetBase64Decode, &kBase64Decode},
    {"GetBase32Encode", GetBase32Encode, &kBase32Encode},
    {"GetBase32Decode", GetBase32Decode, &kBase32Decode},
};

const std::string& HeapCountingProblem() {
    static const std::string problem = PrepareHeapCounting();
    return problem;
}

bool GivesReferenceResult(const EntryPointCase& entryPoint, std::size_t size) {
    Workload& workload = WorkloadOf(size);
    const Buffer& in = (workload.*entryPoint.benchmarkCase->input)();
    const Buffer& expected = (workload.*entryPoint.benchmarkCase->expected)();
    const char* result = entryPoint.call(in.chars());
    return expected.SameContent(reinterpret_cast<const unsigned char*>(result), expected.size()) &&
           result[expected.size()] == '\0';
}

namespace {

void EntryPointBenchmark(benchmark::State& state, const EntryPointCase* entryPoint, std::size_t size) {
    const Buffer& in = (WorkloadOf(size).*entryPoint->benchmarkCase->input)();
    if (!GivesReferenceResult(*entryPoint, size)) {
        state.SkipWithError("result differs from the reference loop's");
        return;
    }

    const bool counted = HeapCountingProblem().empty();
    if (counted) StartHeapCounting();
    for (auto _ : state) {
        const char* result = entryPoint->call(in.chars());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    const unsigned long long allocations = counted ? StopHeapCounting() : 0;

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
    if (counted) {
        state.counters["allocs_per_call"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    } else {
        state.SetLabel("allocations not counted: " + HeapCountingProblem());
    }
}

}  // namespace

void RegisterEntryPointBenchmarks(std::size_t size) {
    for (const EntryPointCase& entryPoint : kEntryPoints) {
        Register(std::string("EntryPoint/") + entryPoint.name, size, EntryPointBenchmark, &entryPoint, size);
        RegisterActiveKernelBenchmark(std::string("EntryKernel/") + entryPoint.name, *entryPoint.benchmarkCase, size);
    }
}

}  // namespace tessora_bench
