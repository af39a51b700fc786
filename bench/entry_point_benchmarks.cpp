// The four exported functions called as a host calls them, through the
// shared library the build ships: a C string in, the library's pointer out.
// Each is paired with the dispatcher's kernel on the same input, so the cost
// of the frame (argument copy, byte copy, result allocation, buffer swap)
// shows as a ratio.
#include <cstdint>
#include <cstring>
#include <string>

#include "benchmarks.h"
#include "heap_counter.h"
#include "interface/tessora.h"
#include "workload.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tessora_bench {

namespace {

using EntryPoint = const char*(TESSORA_CALL*)(const char*);

struct EntryPointCase {
    const char* name;
    EntryPoint call;
    const Case* benchmarkCase;
};

const EntryPointCase kEntryPoints[] = {
    {"GetBase64Encode", GetBase64Encode, &kBase64Encode},
    {"GetBase64Decode", GetBase64Decode, &kBase64Decode},
    {"GetBase32Encode", GetBase32Encode, &kBase32Encode},
    {"GetBase32Decode", GetBase32Decode, &kBase32Decode},
};

// Why allocations are not counted, or empty; settled before the first run.
const std::string& HeapCountingProblem() {
    static const std::string problem = PrepareHeapCounting();
    return problem;
}

void EntryPointBenchmark(benchmark::State& state, const EntryPointCase* entryPoint, std::size_t size) {
    Workload& workload = WorkloadOf(size);
    const Buffer& in = (workload.*entryPoint->benchmarkCase->input)();
    const Buffer& expected = (workload.*entryPoint->benchmarkCase->expected)();

    // A decoded result may hold zero bytes: compare by the expected length.
    const char* check = entryPoint->call(in.chars());
    if (!expected.SameContent(reinterpret_cast<const unsigned char*>(check), expected.size()) ||
        check[expected.size()] != '\0') {
        state.SkipWithError("result differs from the reference loop's");
        return;
    }

    const bool counted = HeapCountingProblem().empty();
    if (counted) StartHeapCounting();
    for (auto _ : state) {
        const char* result = entryPoint->call(in.chars());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    const unsigned long long allocations = counted ? StopHeapCounting() : 0;

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
    if (counted) {
        state.counters["allocs_per_call"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    } else {
        state.SetLabel("allocations not counted: " + HeapCountingProblem());
    }
}

}  // namespace

// The static internal library holds the same four functions, and linking
// them from there in place of the shared library's would go unnoticed.
std::string EntryPointOriginProblem() {
    EntryPoint entryPoint = GetBase64Encode;
    const unsigned char* address = nullptr;
    static_assert(sizeof address == sizeof entryPoint, "function and object pointers differ in size");
    std::memcpy(&address, &entryPoint, sizeof address);
#if defined(_WIN32)
    const HMODULE library = GetModuleHandleA("Tessora.dll");
    if (library == nullptr) return "Tessora.dll is not loaded";
    // Through an import library the call lands on a stub in the program, an
    // indirect jump through the import slot that holds the DLL's address.
    // The jump's operand is the slot's address on x86 ("jmp dword ptr
    // [slot]"), its distance from the end of the 6-byte instruction on
    // x86-64 ("jmp qword ptr [rip + distance]").
    if (address[0] == 0xff && address[1] == 0x25) {
        const unsigned char* const* slot = nullptr;
#if defined(_WIN64)
        std::int32_t distance = 0;
        std::memcpy(&distance, address + 2, sizeof distance);
        slot = reinterpret_cast<const unsigned char* const*>(address + 6 + distance);
#else
        std::memcpy(&slot, address + 2, sizeof slot);
#endif
        address = *slot;
    }
    HMODULE owner = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &owner) ||
        owner != library) {
        return "GetBase64Encode does not call into Tessora.dll";
    }
    return std::string();
#else
    Dl_info info{};
    if (dladdr(static_cast<const void*>(address), &info) == 0 || info.dli_fname == nullptr) {
        return "GetBase64Encode lies in no loaded module";
    }
    if (std::strstr(info.dli_fname, "libtessora.so") == nullptr) {
        return std::string("GetBase64Encode comes from ") + info.dli_fname + ", not libtessora.so";
    }
    return std::string();
#endif
}

void RegisterEntryPointBenchmarks(std::size_t size) {
    for (const EntryPointCase& entryPoint : kEntryPoints) {
        Register(std::string("EntryPoint/") + entryPoint.name, size, EntryPointBenchmark, &entryPoint, size);
        RegisterActiveKernelBenchmark(std::string("EntryKernel/") + entryPoint.name, *entryPoint.benchmarkCase, size);
    }
}

}  // namespace tessora_bench
