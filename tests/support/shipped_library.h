// Loads the built shared library (libtessora.so or Tessora.dll) the way a
// host does and resolves the four entry points by name.
#ifndef TESSORA_TESTS_SHIPPED_LIBRARY_H
#define TESSORA_TESTS_SHIPPED_LIBRARY_H

#include "interface/tessora.h"

namespace tessora_test {

using EntryPoint = const char*(TESSORA_CALL*)(const char*);

struct EntryPoints {
    EntryPoint base32Decode = nullptr;
    EntryPoint base32Encode = nullptr;
    EntryPoint base64Decode = nullptr;
    EntryPoint base64Encode = nullptr;
};

// An opaque module handle: void* from dlopen, HMODULE on Windows.
void* LoadShippedLibrary();
void* FindExport(void* module, const char* name);
void UnloadShippedLibrary(void* module);

// All four, or all null if any is missing.
EntryPoints ResolveEntryPoints(void* module);

}  // namespace tessora_test

#endif
