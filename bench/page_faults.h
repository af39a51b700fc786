// Page faults of this process so far, read before and after a run of calls:
// getrusage's minor and major faults on Linux, GetProcessMemoryInfo's
// PageFaultCount on Windows (which includes soft faults, as the minor count
// does). A fresh block that malloc or HeapAlloc maps costs one fault per page
// the first time it is written, and that shows here and nowhere else.
#ifndef TESSORA_BENCH_PAGE_FAULTS_H
#define TESSORA_BENCH_PAGE_FAULTS_H

#include <string>

namespace tessora_bench {

struct PageFaultCount {
    bool known = false;  // false: the platform gave no count
    unsigned long long faults = 0;
};

PageFaultCount PageFaultsSoFar();

// Empty when counts are available; otherwise why not.
std::string PageFaultProblem();

}  // namespace tessora_bench

#endif
