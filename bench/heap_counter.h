// Counts the heap allocations that the shipped library makes during an
// entry-point call. On Linux the benchmark program interposes the C heap for
// every module of the process; on Windows the C heap imports of Tessora.dll
// itself are rerouted, so the benchmark's own allocations stay out of it.
#ifndef TESSORA_BENCH_HEAP_COUNTER_H
#define TESSORA_BENCH_HEAP_COUNTER_H

#include <string>

namespace tessora_bench {

// Empty once counting works; otherwise why it cannot, and the counts stay 0.
std::string PrepareHeapCounting();

void StartHeapCounting();
// The allocation attempts seen since StartHeapCounting.
unsigned long long StopHeapCounting();

}  // namespace tessora_bench

#endif
