// A host may have loaded the toolchain's libgcc_s_dw2-1.dll before it loads
// Tessora.dll (any MinGW-built program that links libgcc dynamically does).
// The DLL's start-up code looks for that module by name and, when it is
// there, registers its unwind tables with it instead of with its own static
// copy of libgcc. TESSORA_TEST_PRELOAD names a DLL for this program to load
// first, so that the same tests run in that situation too.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void GiveUp(const char* what, const char* name) {
    std::fprintf(stderr, "TESSORA_TEST_PRELOAD=%s: %s\n", name, what);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

struct Preload {
    Preload() {
        const char* name = std::getenv("TESSORA_TEST_PRELOAD");
        if (name == nullptr || *name == '\0') return;
        if (GetModuleHandleA("Tessora.dll") != nullptr) GiveUp("Tessora.dll is loaded already", name);
        HMODULE module = LoadLibraryA(name);
        if (module == nullptr) {
            std::fprintf(stderr, "LoadLibraryA failed with error %lu\n", GetLastError());
            GiveUp("cannot be loaded", name);
        }
        char path[MAX_PATH] = "";
        GetModuleFileNameA(module, path, MAX_PATH);
        std::fprintf(stderr, "Preloaded %s\n", path);
        // Kept loaded for the life of the process, as a host would.
    }
};

// Ahead of every initialiser of default priority, in case one of them loads
// Tessora.dll; the test cases themselves load it only from main.
const Preload preload __attribute__((init_priority(101)));

}  // namespace
