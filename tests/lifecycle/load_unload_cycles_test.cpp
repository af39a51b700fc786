// The shipped library loaded and unloaded over and over, as a host that
// loads it per task does, with all four entry points called in between.
// Each cycle must find the library gone before it loads it (a library that
// stays mapped keeps whatever it failed to release reachable, and its next
// load would not start from scratch), get right results from whichever
// entry point it calls first, and leave both result buffers full for the
// unload to release. Under valgrind every block that an unload fails to
// release is reported as lost, because the only pointer to it vanished with
// the library's data. On Windows the C heap after the first cycle and after
// the last are compared instead, and with libgcc_s_dw2-1.dll loaded first,
// that DLL must not be left holding the unwind tables of an unloaded
// Tessora.dll. On x64 unwinding goes by the image's own .pdata tables, which
// nothing registers with libgcc_s_seh-1.dll, so there the run with libgcc
// loaded checks only that the cycles work and release everything as usual.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/shipped_library.h"

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef TESSORA_LOAD_CYCLES
#error "TESSORA_LOAD_CYCLES must give the number of load and unload cycles"
#endif

namespace tessora_test {
namespace {

constexpr unsigned kCycles = TESSORA_LOAD_CYCLES;

#if defined(_WIN32)

bool LibraryIsLoaded() { return GetModuleHandleA("Tessora.dll") != nullptr; }

bool Unload(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) != 0; }

// Blocks in use on the C heap that Tessora.dll and this program share
// (both import msvcrt.dll's malloc).
struct HeapUse {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    int status = _HEAPEND;
};

HeapUse CrtHeapInUse() {
    HeapUse use;
    _HEAPINFO entry;
    std::memset(&entry, 0, sizeof entry);
    int status;
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            ++use.blocks;
            use.bytes += entry._size;
        }
    }
    use.status = status;
    return use;
}

// libgcc's struct dwarf_eh_bases, which no installed header declares.
struct UnwindBases {
    void* textBase;
    void* dataBase;
    void* function;
};
using FindFdeFunction = const void* (*)(void*, UnwindBases*);

// Tessora.dll's start-up code registers its unwind tables with a libgcc DLL
// that is already loaded, and must take them back at unload: libgcc reads
// every registered table when it looks up any address, so a table left
// behind in unmapped memory crashes the host's next lookup. Null when no
// libgcc DLL is loaded.
FindFdeFunction LibgccFindFde() {
#if defined(_WIN64)
    return nullptr;
#else
    const HMODULE libgcc = GetModuleHandleA("libgcc_s_dw2-1.dll");
    if (libgcc == nullptr) return nullptr;
    return reinterpret_cast<FindFdeFunction>(reinterpret_cast<void*>(GetProcAddress(libgcc, "_Unwind_Find_FDE")));
#endif
}

#else

// RTLD_NOLOAD only finds a library that is still mapped; it takes a
// reference, which has to be given back.
bool LibraryIsLoaded() {
    void* module = dlopen(TESSORA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

bool Unload(void* module) { return dlclose(module) == 0; }

#endif

// Non-zero bytes, different in every cycle and of every length from 1 to
// 300, so that the arguments and results are heap blocks of many sizes and
// alignments (the library reads its C-string arguments in aligned blocks).
std::string PayloadFor(unsigned cycle) {
    std::string payload(1 + (cycle * 37u) % 300u, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(1 + (cycle * 131u + i * 7u) % 255u);
    }
    return payload;
}

std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
std::size_t Base32Length(std::size_t bytes) { return (bytes + 4) / 5 * 8; }

// One known answer per entry point, so that whichever comes first after a
// load is checked against a fixed result, not only against another entry
// point of the same load.
struct KnownAnswer {
    const char* name;
    EntryPoint EntryPoints::*function;
    const char* argument;
    const char* expected;
};

const KnownAnswer kKnownAnswers[] = {
    {"GetBase64Encode", &EntryPoints::base64Encode, "foobar", "Zm9vYmFy"},
    {"GetBase64Decode", &EntryPoints::base64Decode, "Zm9vYmE=", "fooba"},
    {"GetBase32Encode", &EntryPoints::base32Encode, "fooba", "MZXW6YTB"},
    {"GetBase32Decode", &EntryPoints::base32Decode, "MZXW6YQ=", "foob"},
};
constexpr unsigned kKnownAnswerCount = sizeof kKnownAnswers / sizeof kKnownAnswers[0];

// Everything one loaded library is asked in a cycle; an empty string when
// all went right, otherwise what went wrong first.
std::string ExerciseLoadedLibrary(const EntryPoints& entry, unsigned cycle) {
    // The first call after a load picks the kernels and starts from empty
    // buffers; rotate which entry point makes it.
    for (unsigned k = 0; k < kKnownAnswerCount; ++k) {
        const KnownAnswer& answer = kKnownAnswers[(cycle + k) % kKnownAnswerCount];
        const char* result = (entry.*answer.function)(answer.argument);
        if (result == nullptr) return std::string(answer.name) + " returned null";
        if (std::strcmp(result, answer.expected) != 0) {
            return std::string(answer.name) + "(\"" + answer.argument + "\") gave \"" + result + "\", expected \"" +
                   answer.expected + "\"";
        }
    }

    const std::string payload = PayloadFor(cycle);

    // Each decoder gets the library's own result pointer, a heap block of
    // exactly the result's length, as a host that chains calls does.
    const char* encoded64 = entry.base64Encode(payload.c_str());
    const std::string kept64 = encoded64;
    if (kept64.size() != Base64Length(payload.size())) return "GetBase64Encode gave text of the wrong length";
    if (entry.base64Decode(encoded64) != payload) return "GetBase64Decode did not give back the payload";
    if (kept64 != encoded64) return "a decode call changed the text of the encode buffer";

    const char* encoded32 = entry.base32Encode(payload.c_str());
    const std::string kept32 = encoded32;
    if (kept32.size() != Base32Length(payload.size())) return "GetBase32Encode gave text of the wrong length";
    const char* decoded32 = entry.base32Decode(encoded32);
    if (decoded32 != payload) return "GetBase32Decode did not give back the payload";
    if (kept32 != encoded32) return "a decode call changed the text of the encode buffer";

    // Encode its own result in place: the argument is the buffer that the
    // call replaces. Both buffers are left holding the cycle's longest
    // results for the unload to release.
    const char* twice = entry.base64Encode(encoded32);
    if (std::strlen(twice) != Base64Length(kept32.size())) {
        return "GetBase64Encode of its own result has the wrong length";
    }
    if (entry.base64Decode(std::string(twice).c_str()) != kept32) {
        return "GetBase64Encode of its own result does not decode back";
    }
    return std::string();
}

TEST(LoadUnloadCycles, EveryCycleLoadsAFreshLibraryThatWorksAndUnloadsCompletely) {
    ASSERT_FALSE(LibraryIsLoaded()) << "the library is loaded before the test loads it";

#if defined(_WIN32)
    const char* preload = std::getenv("TESSORA_TEST_PRELOAD");
    const FindFdeFunction findFde = LibgccFindFde();
    if (preload != nullptr && *preload != '\0' && sizeof(void*) == 4) {
        // Otherwise the run with libgcc loaded would check nothing more.
        ASSERT_NE(findFde, nullptr) << "no libgcc_s_dw2-1.dll with _Unwind_Find_FDE is loaded";
    }
    std::printf("unwind table registration %s\n",
                findFde != nullptr     ? "checked through libgcc_s_dw2-1.dll"
                : sizeof(void*) == 8 ? "not checked (x64 unwinds by the image's own tables)"
                                     : "not checked (no libgcc DLL loaded)");
    HeapUse baseline;
#endif

    for (unsigned cycle = 0; cycle < kCycles; ++cycle) {
        void* module = LoadShippedLibrary();
        ASSERT_NE(module, nullptr) << "load " << cycle + 1 << " failed";
        const EntryPoints entry = ResolveEntryPoints(module);
        ASSERT_NE(entry.base64Encode, nullptr) << "load " << cycle + 1 << " lacks an entry point";

        const std::string problem = ExerciseLoadedLibrary(entry, cycle);
        EXPECT_EQ(problem, "") << "in cycle " << cycle + 1;

#if defined(_WIN32)
        void* const code = reinterpret_cast<void*>(entry.base64Encode);
        if (findFde != nullptr) {
            UnwindBases bases = {};
            EXPECT_NE(findFde(code, &bases), nullptr)
                << "in cycle " << cycle + 1 << " libgcc_s_dw2-1.dll has no unwind table of Tessora.dll";
        }
#endif

        ASSERT_TRUE(Unload(module)) << "unload " << cycle + 1 << " failed";
        ASSERT_FALSE(LibraryIsLoaded()) << "the library stayed loaded after unload " << cycle + 1;

#if defined(_WIN32)
        if (findFde != nullptr) {
            UnwindBases bases = {};
            // Reads every table still registered: crashes if one of them was
            // in the unloaded module, and finds one if it was kept mapped.
            EXPECT_EQ(findFde(code, &bases), nullptr)
                << "after unload " << cycle + 1 << " libgcc_s_dw2-1.dll still has an unwind table for the code";
        }
        // The first cycle may set up the C runtime's own lazy state.
        if (cycle == 0) baseline = CrtHeapInUse();
#endif
        if (::testing::Test::HasFailure()) break;
    }

#if defined(_WIN32)
    const HeapUse after = CrtHeapInUse();
    ASSERT_EQ(baseline.status, _HEAPEND) << "_heapwalk failed";
    ASSERT_EQ(after.status, _HEAPEND) << "_heapwalk failed";
    // This program's own blocks are there in any case; none seen would mean
    // the walk sees nothing and the comparison proves nothing.
    ASSERT_GT(baseline.blocks, 0u) << "_heapwalk saw no block in use";
    EXPECT_EQ(after.blocks, baseline.blocks) << "blocks in use on the C heap after the first cycle and after the last";
    EXPECT_EQ(after.bytes, baseline.bytes) << "bytes in use on the C heap after the first cycle and after the last";
    std::printf("%u cycles; C heap after the first and the last: %u blocks, %u bytes\n", kCycles,
                static_cast<unsigned>(after.blocks), static_cast<unsigned>(after.bytes));
#else
    std::printf("%u cycles\n", kCycles);
#endif
}

}  // namespace
}  // namespace tessora_test
