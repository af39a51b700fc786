// Tessora.dll reaches the C heap through its own import address table;
// pointing the msvcrt.dll malloc, calloc and realloc slots there at counting
// wrappers sees every allocation of the DLL and none of the benchmark
// program's. The wrappers forward to the functions the loader had bound.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "heap_counter.h"

namespace {

using MallocFunction = void*(__cdecl*)(std::size_t);
using CallocFunction = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFunction = void*(__cdecl*)(void*, std::size_t);

MallocFunction realMalloc = nullptr;
CallocFunction realCalloc = nullptr;
ReallocFunction realRealloc = nullptr;

// Plain globals: the benchmarks run on one thread, and the DLL uses none.
bool counting = false;
unsigned long long allocations = 0;

void* __cdecl CountingMalloc(std::size_t size) {
    if (counting) ++allocations;
    return realMalloc(size);
}

void* __cdecl CountingCalloc(std::size_t count, std::size_t size) {
    if (counting) ++allocations;
    return realCalloc(count, size);
}

void* __cdecl CountingRealloc(void* block, std::size_t size) {
    if (counting) ++allocations;
    return realRealloc(block, size);
}

// The import directory spells the DLL name as the linker found it
// (MSVCRT.dll or msvcrt.dll); Windows ignores the case.
bool IsCrtName(const char* name) {
    const char* expected = "msvcrt.dll";
    for (;; ++name, ++expected) {
        const char lower = (*name >= 'A' && *name <= 'Z') ? static_cast<char>(*name - 'A' + 'a') : *name;
        if (lower != *expected) return false;
        if (lower == '\0') return true;
    }
}

// Import slots sit in pages the loader made read-only again.
bool Rebind(IMAGE_THUNK_DATA32& slot, std::uintptr_t wrapper) {
    DWORD protection = 0;
    if (!VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection)) return false;
    slot.u1.Function = static_cast<DWORD>(wrapper);
    DWORD ignored = 0;
    return VirtualProtect(&slot, sizeof slot, protection, &ignored) != 0;
}

template <typename Function>
std::string Route(IMAGE_THUNK_DATA32& slot, Function& real, Function wrapper, const char* name) {
    const std::uintptr_t wrapperAddress = reinterpret_cast<std::uintptr_t>(wrapper);
    if (slot.u1.Function == wrapperAddress) return std::string();
    real = reinterpret_cast<Function>(static_cast<std::uintptr_t>(slot.u1.Function));
    if (!Rebind(slot, wrapperAddress)) return std::string("cannot rewrite the import slot of ") + name;
    return std::string();
}

std::string RouteHeapImports(HMODULE module) {
    unsigned char* const base = reinterpret_cast<unsigned char*>(module);
    const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dosHeader->e_magic != IMAGE_DOS_SIGNATURE) return "Tessora.dll has no DOS header";
    const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dosHeader->e_lfanew);
    if (ntHeaders->Signature != IMAGE_NT_SIGNATURE ||
        ntHeaders->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        return "Tessora.dll is not a 32-bit PE image";
    }
    const IMAGE_DATA_DIRECTORY& imports = ntHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return "Tessora.dll imports nothing";

    bool mallocRouted = false;
    for (const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (!IsCrtName(reinterpret_cast<const char*>(base + descriptor->Name))) continue;
        // Bound slots hold addresses; only the hint/name table still names them.
        if (descriptor->OriginalFirstThunk == 0) return "the msvcrt.dll imports of Tessora.dll have no name table";
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            std::string problem;
            if (std::strcmp(name, "malloc") == 0) {
                problem = Route(*slots, realMalloc, &CountingMalloc, name);
                mallocRouted = problem.empty();
            } else if (std::strcmp(name, "calloc") == 0) {
                problem = Route(*slots, realCalloc, &CountingCalloc, name);
            } else if (std::strcmp(name, "realloc") == 0) {
                problem = Route(*slots, realRealloc, &CountingRealloc, name);
            }
            if (!problem.empty()) return problem;
        }
    }
    if (!mallocRouted) return "Tessora.dll imports no malloc from msvcrt.dll";
    return std::string();
}

}  // namespace

namespace tessora_bench {

std::string PrepareHeapCounting() {
    // Loaded at start-up through the import library.
    HMODULE module = GetModuleHandleA("Tessora.dll");
    if (module == nullptr) return "Tessora.dll is not loaded";
    return RouteHeapImports(module);
}

void StartHeapCounting() {
    allocations = 0;
    counting = true;
}

unsigned long long StopHeapCounting() {
    counting = false;
    return allocations;
}

}  // namespace tessora_bench
