// Counting wrappers for the C heap of one module, installed in that module's
// import address table. The counts mean the same as those of the Linux
// interposer: every allocation attempt while counting is counted, the
// failAt-th of them fails, and liveBlocks is the number of blocks allocated
// minus the number released while counting.
#include "windows/iat_heap_hooks.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fault_injection/allocation_counter.h"
#include "fault_injection/fault_injection.h"

namespace tessora_test {

namespace {

using MallocFunction = void*(__cdecl*)(std::size_t);
using CallocFunction = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFunction = void*(__cdecl*)(void*, std::size_t);
using FreeFunction = void(__cdecl*)(void*);

enum HeapFunction { kMalloc, kCalloc, kRealloc, kFree, kHeapFunctionCount };

// The import slots held msvcrt.dll's own functions, as the loader bound
// them; the wrappers forward there, so blocks allocated before counting
// began and released while counting (the previous result) go back to the
// heap they came from.
std::uintptr_t realFunctions[kHeapFunctionCount] = {};

template <typename Function>
Function Real(HeapFunction which) {
    return reinterpret_cast<Function>(realFunctions[which]);
}

bool routed = false;

void* __cdecl CountingMalloc(std::size_t size) {
    if (allocation_counter::FailThisAttempt()) return nullptr;
    return allocation_counter::Allocated(Real<MallocFunction>(kMalloc)(size));
}

void* __cdecl CountingCalloc(std::size_t count, std::size_t size) {
    if (allocation_counter::FailThisAttempt()) return nullptr;
    return allocation_counter::Allocated(Real<CallocFunction>(kCalloc)(count, size));
}

void* __cdecl CountingRealloc(void* block, std::size_t size) {
    if (allocation_counter::FailThisAttempt()) return nullptr;
    void* moved = Real<ReallocFunction>(kRealloc)(block, size);
    if (block == nullptr) allocation_counter::Allocated(moved);
    // msvcrt's realloc releases the block when the new size is zero.
    if (size == 0 && moved == nullptr) allocation_counter::Released(block);
    return moved;
}

void __cdecl CountingFree(void* block) {
    allocation_counter::Released(block);
    Real<FreeFunction>(kFree)(block);
}

struct HeapImport {
    const char* name;
    HeapFunction function;
    std::uintptr_t wrapper;
};

const HeapImport kHeapImports[] = {
    {"malloc", kMalloc, reinterpret_cast<std::uintptr_t>(&CountingMalloc)},
    {"calloc", kCalloc, reinterpret_cast<std::uintptr_t>(&CountingCalloc)},
    {"realloc", kRealloc, reinterpret_cast<std::uintptr_t>(&CountingRealloc)},
    {"free", kFree, reinterpret_cast<std::uintptr_t>(&CountingFree)},
};

// Windows compares module names without regard to case, and the import
// directory spells them as the linker found them (MSVCRT.dll, msvcrt.dll).
bool SameModuleName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char lowerA = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char lowerB = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (lowerA != lowerB) return false;
        if (lowerA == '\0') return true;
    }
}

std::string WithLastError(const std::string& what) {
    return what + " (error " + std::to_string(GetLastError()) + ")";
}

// Import slots usually live in a read-only page once the loader is done.
std::string PointSlotAt(IMAGE_THUNK_DATA& slot, const HeapImport& import) {
    const std::uintptr_t bound = slot.u1.Function;
    if (bound == import.wrapper) return std::string();  // routed before
    if (realFunctions[import.function] != 0 && realFunctions[import.function] != bound) {
        return std::string("its ") + import.name + " is not the one already routed";
    }
    realFunctions[import.function] = bound;

    DWORD protection = 0;
    if (!VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection)) {
        return WithLastError(std::string("cannot unprotect the import slot of ") + import.name);
    }
    slot.u1.Function = import.wrapper;
    DWORD ignored = 0;
    if (!VirtualProtect(&slot, sizeof slot, protection, &ignored)) {
        return WithLastError(std::string("cannot protect the import slot of ") + import.name + " again");
    }
    return std::string();
}

}  // namespace

std::string RouteHeapImportsOf(void* module) {
    if (module == nullptr) return "there is no module";
    unsigned char* const base = static_cast<unsigned char*>(module);
    const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dosHeader->e_magic != IMAGE_DOS_SIGNATURE) return "the module has no DOS header";
    // IMAGE_NT_HEADERS and IMAGE_THUNK_DATA are this program's own width,
    // which a DLL loaded into it must share.
    const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dosHeader->e_lfanew);
    if (ntHeaders->Signature != IMAGE_NT_SIGNATURE ||
        ntHeaders->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
        return "the module is not a PE image of this process's width";
    }
    const IMAGE_DATA_DIRECTORY& importDirectory =
        ntHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (importDirectory.VirtualAddress == 0) return "the module imports nothing";

    bool importsFromCrt = false;
    bool mallocRouted = false;
    for (const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + importDirectory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (!SameModuleName(reinterpret_cast<const char*>(base + descriptor->Name), "msvcrt.dll")) continue;
        importsFromCrt = true;
        // The slots themselves hold addresses by now; only the hint/name
        // table still says which function each one is.
        if (descriptor->OriginalFirstThunk == 0) return "its msvcrt.dll imports have no hint/name table";
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const HeapImport& import : kHeapImports) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), import.name) != 0) continue;
                const std::string problem = PointSlotAt(*slots, import);
                if (!problem.empty()) return problem;
                if (import.function == kMalloc) mallocRouted = true;
            }
        }
    }
    if (!importsFromCrt) return "the module imports nothing from msvcrt.dll";
    if (!mallocRouted) return "the module imports no malloc from msvcrt.dll";
    routed = true;
    return std::string();
}

// Without the routing no allocation of the DLL would be seen, and every test
// of a failed allocation would pass without one having failed; better to
// stop the whole program.
void RouteAllocationsOf(void* module) {
    const std::string problem = RouteHeapImportsOf(module);
    if (problem.empty()) return;
    std::fprintf(stderr, "Cannot count the allocations of Tessora.dll: %s\n", problem.c_str());
    std::fflush(stderr);
    std::abort();
}

void StartCountingAllocations(unsigned failingAttempt) {
    if (!routed) {
        std::fputs("StartCountingAllocations: no module has been routed through the counters\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    allocation_counter::Start(failingAttempt);
}

AllocationReport StopCountingAllocations() { return allocation_counter::Stop(); }

}  // namespace tessora_test
