#include "page_faults.h"

#if defined(_WIN32)
#define PSAPI_VERSION 2  // K32GetProcessMemoryInfo from kernel32: no psapi.dll to link
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace tessora_bench {

PageFaultCount PageFaultsSoFar() {
    PageFaultCount count;
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        count.known = true;
        count.faults = counters.PageFaultCount;
    }
#else
    rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        count.known = true;
        count.faults = static_cast<unsigned long long>(usage.ru_minflt) + static_cast<unsigned long long>(usage.ru_majflt);
    }
#endif
    return count;
}

std::string PageFaultProblem() {
    const PageFaultCount first = PageFaultsSoFar();
    if (!first.known) return "the process's page faults cannot be read";
#if defined(_WIN32)
    // Wine answers the call but may leave the count at zero; a process that
    // has started has faulted in at least its own image.
    if (first.faults == 0) return "PageFaultCount reads 0 (Wine does not count faults)";
#endif
    return std::string();
}

}  // namespace tessora_bench
