// Registers the benchmarks size by size and runs them. Besides Google
// Benchmark's own flags it takes, for the 32 MiB and 64 MiB benchmarks only:
//   --tessora_large_min_time=SECONDS  minimum time of each (default 0.05)
//   --tessora_large_repetitions=N     repetitions of each (default 1)
// A single conversion of that size already takes milliseconds, and a reference loop
// a good part of a second: one short run is steady enough, and repeating them
// as often as the small sizes would dominate the whole run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchmarks.h"
#include "common/kernel_sets.h"
#include "heap_counter.h"

namespace tessora_bench {

namespace {

constexpr std::size_t kLargeSize = std::size_t{64} << 20;
constexpr std::size_t kSizes[] = {64, 4 << 10, 64 << 10, 1 << 20, kLargeSize};

double largeMinTime = 0.05;
long largeRepetitions = 1;

// The value of `argument` if it is `--name=VALUE`, else null.
const char* ValueOf(const char* argument, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, "--", 2) != 0 || std::strncmp(argument + 2, name, length) != 0) return nullptr;
    return argument[2 + length] == '=' ? argument + 3 + length : nullptr;
}

// Takes this program's own flags out of argv, where Google Benchmark would
// reject them.
bool TakeOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (const char* value = ValueOf(argv[i], "tessora_large_min_time")) {
            largeMinTime = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(largeMinTime > 0)) {
                std::fprintf(stderr, "%s: expected a positive number of seconds\n", argv[i]);
                return false;
            }
        } else if (const char* count = ValueOf(argv[i], "tessora_large_repetitions")) {
            largeRepetitions = std::strtol(count, &end, 10);
            if (end == count || *end != '\0' || largeRepetitions < 1 || largeRepetitions > 1000) {
                std::fprintf(stderr, "%s: expected a number of repetitions from 1 to 1000\n", argv[i]);
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

std::string SupportedKernelSets() {
    std::string names;
    for (std::size_t i = 0; i < tessora::kKernelSetCount; ++i) {
        const tessora::KernelSet set = tessora::KernelSetAt(i);
        if (!tessora::IsSupported(set)) continue;
        if (!names.empty()) names += ",";
        names += tessora::KernelSetName(set);
    }
    return names;
}

}  // namespace

void Configure(benchmark::internal::Benchmark* benchmark, std::size_t size) {
    // CPU time would leave out the page faults of fresh allocations, and under
    // Wine the process times are coarse.
    benchmark->UseRealTime();
    benchmark->Unit(size >= (std::size_t{1} << 20) ? benchmark::kMicrosecond : benchmark::kNanosecond);
    // The whole-call sweep's 32 MiB runs are as slow to repeat.
    if (size >= kLargeSize / 2) {
        benchmark->MinTime(largeMinTime);
        benchmark->Repetitions(static_cast<int>(largeRepetitions));
    }
}

}  // namespace tessora_bench

int main(int argc, char** argv) {
    using namespace tessora_bench;
    if (!TakeOwnFlags(argc, argv)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    const std::string heapProblem = PrepareHeapCounting();
#if defined(_WIN64)
    benchmark::AddCustomContext("tessora_target", "windows-x86_64");
#elif defined(_WIN32)
    benchmark::AddCustomContext("tessora_target", "windows-i686");
#else
    benchmark::AddCustomContext("tessora_target", "linux-x86_64");
#endif
    benchmark::AddCustomContext("tessora_kernel_set", tessora::KernelSetName(tessora::ActiveKernelSet()));
    benchmark::AddCustomContext("tessora_supported_kernel_sets", SupportedKernelSets());
    if (!heapProblem.empty()) {
        benchmark::AddCustomContext("tessora_heap_counting", "off: " + heapProblem);
    }

    for (const std::size_t size : kSizes) {
        RegisterMemcpyBenchmark(size);
        RegisterKernelBenchmarks(size);
        RegisterCodecBenchmarks(size);
        RegisterPeerBenchmarks(size);
        RegisterEntryPointBenchmarks(size);
    }
    RegisterWholeCallBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
