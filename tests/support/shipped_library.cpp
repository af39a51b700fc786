/*
 * Opens the library through the platform's loader and turns its exported names into typed function
 * pointers. Windows and dlopen builds supply the same three functions, so ResolveEntryPoints needs
 * no platform code of its own. The pointers it returns are good only until the module is unloaded.
 */
#include "support/shipped_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tessora_test {

#if defined(_WIN32)

// Beside the test program, as a host ships it.
void* LoadShippedLibrary() { return reinterpret_cast<void*>(LoadLibraryA("Tessora.dll")); }

void* FindExport(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadShippedLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

#else

// RTLD_NOW makes an unresolved symbol fail the load here instead of a later call.
void* LoadShippedLibrary() { return dlopen(TESSORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); }

void* FindExport(void* module, const char* name) { return dlsym(module, name); }

void UnloadShippedLibrary(void* module) { dlclose(module); }

#endif

EntryPoints ResolveEntryPoints(void* module) {
    EntryPoints found;
    if (module == nullptr) return found;
    found.base32Decode = reinterpret_cast<EntryPoint>(FindExport(module, "GetBase32Decode"));
    found.base32Encode = reinterpret_cast<EntryPoint>(FindExport(module, "GetBase32Encode"));
    found.base64Decode = reinterpret_cast<EntryPoint>(FindExport(module, "GetBase64Decode"));
    found.base64Encode = reinterpret_cast<EntryPoint>(FindExport(module, "GetBase64Encode"));
    // A partial set is dropped, so a caller can test any one pointer to learn whether all four
    // were found.
    if (!found.base32Decode || !found.base32Encode || !found.base64Decode || !found.base64Encode) return EntryPoints();
    return found;
}

}  // namespace tessora_test
