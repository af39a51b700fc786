// The four exported functions with the workload each one converts, shared by
// the benchmarks that call them as a host does.
#ifndef TESSORA_BENCH_ENTRY_POINT_CASES_H
#define TESSORA_BENCH_ENTRY_POINT_CASES_H

#include <cstddef>
#include <string>

#include "benchmarks.h"
#include "interface/tessora.h"

namespace tessora_bench {

using EntryPoint = const char*(TESSORA_CALL*)(const char*);

struct EntryPointCase {
    const char* name;
    EntryPoint call;
    const Case* benchmarkCase;
};

constexpr std::size_t kEntryPointCount = 4;
extern const EntryPointCase kEntryPoints[kEntryPointCount];

// Why allocations are not counted, or empty; settled on first use.
const std::string& HeapCountingProblem();

// Calls the function once on its workload input of `size`: false if the
// result is not the reference loop's (compared by the expected length, since
// a decoded result may hold zero bytes).
bool GivesReferenceResult(const EntryPointCase& entryPoint, std::size_t size);

}  // namespace tessora_bench

#endif
