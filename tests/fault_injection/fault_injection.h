// Allocation fault injection and out-of-memory capture, implemented once per
// platform: on Linux by interposing the C heap functions in the test program,
// on Windows by patching the C heap imports of Tessora.dll.
#ifndef TESSORA_TESTS_FAULT_INJECTION_H
#define TESSORA_TESTS_FAULT_INJECTION_H

#include "support/shipped_library.h"

namespace tessora_test {

struct AllocationReport {
    unsigned allocations = 0;  // attempts seen while counting, the failed one included
    bool injectedFailure = false;
    long liveBlocks = 0;  // blocks allocated minus blocks released while counting
};

// Counts the heap allocations made from now on; the failAt-th fails (none
// fails when failAt is 0).
void StartCountingAllocations(unsigned failAt);
AllocationReport StopCountingAllocations();

// Makes allocations of `module` go through the counters; a no-op where the
// counters already see every allocation of the process.
void RouteAllocationsOf(void* module);

// Calls `entryPoint` and tells whether it reported running out of memory in
// the platform's form: std::bad_alloc on Linux, the structured exception
// STATUS_NO_MEMORY on Windows. On a normal return *result holds the pointer.
bool CallReportsOutOfMemory(EntryPoint entryPoint, const char* argument, const char** result);

}  // namespace tessora_test

#endif
