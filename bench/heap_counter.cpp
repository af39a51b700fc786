// The counts come from the fault-injection counters of the test suite, which
// already see every allocation of the shipped library: on Linux through the
// program's own malloc, on Windows through Tessora.dll's import table.
#include "heap_counter.h"

#include "fault_injection/fault_injection.h"

#if defined(_WIN32)
#include <windows.h>

#include "windows/iat_heap_hooks.h"
#endif

namespace tessora_bench {

std::string PrepareHeapCounting() {
#if defined(_WIN32)
    // Loaded at start-up through the import library.
    HMODULE module = GetModuleHandleA("Tessora.dll");
    if (module == nullptr) return "Tessora.dll is not loaded";
    return tessora_test::RouteHeapImportsOf(module);
#else
    return std::string();
#endif
}

// No allocation is made to fail.
void StartHeapCounting() { tessora_test::StartCountingAllocations(0); }

unsigned long long StopHeapCounting() { return tessora_test::StopCountingAllocations().allocations; }

}  // namespace tessora_bench
