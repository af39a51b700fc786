// A host that handles nothing: when Tessora.dll runs out of memory, the
// structured exception it raises must end the process with STATUS_NO_MEMORY
// as its exit code, which is what a host without handlers (or its parent)
// gets to see. A C++ exception or abort() inside the DLL would end it with
// a different code (3 for abort), and a call that returns ends it normally.
//
//   unhandled_oom_host                 makes the first allocation of
//                                      GetBase64Encode("x") fail and never
//                                      returns from that call
//   unhandled_oom_host --check-child   runs the above as a child process and
//                                      succeeds only if its exit code is
//                                      exactly 0xC0000017
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fault_injection/fault_injection.h"
#include "support/shipped_library.h"
#include "windows/iat_heap_hooks.h"

namespace {

constexpr DWORD kStatusNoMemory = 0xC0000017;

int RaiseUnhandled() {
    // Keeps Windows Error Reporting from waiting for someone to close its
    // dialog. Wine ignores the error mode; check_unhandled_exit_code.cmake
    // keeps its debugger from starting instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    void* module = tessora_test::LoadShippedLibrary();
    if (module == nullptr) {
        std::fprintf(stderr, "Tessora.dll cannot be loaded (error %lu)\n", GetLastError());
        return 2;
    }
    const tessora_test::EntryPoints entry = tessora_test::ResolveEntryPoints(module);
    if (entry.base64Encode == nullptr) {
        std::fputs("Tessora.dll does not export all four entry points\n", stderr);
        return 2;
    }
    const std::string problem = tessora_test::RouteHeapImportsOf(module);
    if (!problem.empty()) {
        std::fprintf(stderr, "Cannot make the allocations of Tessora.dll fail: %s\n", problem.c_str());
        return 2;
    }

    // Failing the first attempt is as good as failing all of them: the
    // argument copy is the first allocation, and its failure ends the call.
    std::fputs("Calling GetBase64Encode(\"x\") with its first allocation failing\n", stderr);
    std::fflush(stderr);
    tessora_test::StartCountingAllocations(1);
    const char* result = entry.base64Encode("x");
    const tessora_test::AllocationReport report = tessora_test::StopCountingAllocations();
    std::fprintf(stderr, "GetBase64Encode returned \"%s\" after %u allocation attempts (%s)\n", result,
                 report.allocations, report.injectedFailure ? "one failed" : "none failed");
    return 1;
}

// Wine hands only the low byte of a process's exit code on to the Unix
// parent; a Windows parent sees all of it.
int CheckChildExitCode() {
    char self[MAX_PATH] = "";
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) {
        std::fprintf(stderr, "GetModuleFileNameA failed (error %lu)\n", GetLastError());
        return 2;
    }
    std::string commandLine = std::string("\"") + self + "\"";
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    std::memset(&child, 0, sizeof child);
    if (!CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "CreateProcessA failed (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    const BOOL known = GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    if (!known) {
        std::fprintf(stderr, "GetExitCodeProcess failed (error %lu)\n", GetLastError());
        return 2;
    }
    std::printf("The child ended with exit code 0x%08lX\n", exitCode);
    if (exitCode != kStatusNoMemory) {
        std::printf("Expected 0x%08lX (STATUS_NO_MEMORY)\n", kStatusNoMemory);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-child") == 0) return CheckChildExitCode();
    if (argc != 1) {
        std::fputs("usage: unhandled_oom_host [--check-child]\n", stderr);
        return 2;
    }
    return RaiseUnhandled();
}
