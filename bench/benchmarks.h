// The benchmark families, registered one size at a time so that all the
// benchmarks of a size run together and share its workload.
#ifndef TESSORA_BENCH_BENCHMARKS_H
#define TESSORA_BENCH_BENCHMARKS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "kernel_runs.h"
#include "workload.h"

namespace tessora_bench {

// Which workload buffers a benchmark converts and checks its output against.
struct Case {
    const char* name;
    Conversion conversion;
    const Buffer& (Workload::*input)();
    const Buffer& (Workload::*expected)();
};

extern const Case kBase64Encode;
extern const Case kBase64Decode;
extern const Case kBase64LineDecode;
extern const Case kBase32Encode;
extern const Case kBase32Decode;

// Applies the run settings that every benchmark shares.
void Configure(benchmark::internal::Benchmark* benchmark, std::size_t size);

// Registers `function(state, arguments...)` as "name/size".
template <typename Function, typename... Arguments>
void Register(const std::string& name, std::size_t size, Function function, Arguments... arguments) {
    Configure(benchmark::RegisterBenchmark((name + "/" + std::to_string(size)).c_str(), function, arguments...), size);
}

void RegisterMemcpyBenchmark(std::size_t size);
void RegisterKernelBenchmarks(std::size_t size);
void RegisterCodecBenchmarks(std::size_t size);
// Does nothing where the peer libraries are not built in.
void RegisterPeerBenchmarks(std::size_t size);
void RegisterEntryPointBenchmarks(std::size_t size);
// Its own sizes, 4 KiB to 64 MiB, after all the others.
void RegisterWholeCallBenchmarks();

// A kernel benchmark of the set the dispatcher chose, under `name`: the
// entry-point benchmarks pair each of theirs with one.
void RegisterActiveKernelBenchmark(const std::string& name, const Case& benchmarkCase, std::size_t size);

}  // namespace tessora_bench

#endif
