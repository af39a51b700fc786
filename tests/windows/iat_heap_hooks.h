// Fault injection on Windows. Tessora.dll calls the C heap through its own
// import address table, so rewriting the msvcrt.dll slots of that table puts
// counting wrappers between the DLL and the heap without touching any other
// module of the process: the test program's own allocations (GoogleTest,
// std::string) are neither counted nor made to fail.
#ifndef TESSORA_TESTS_WINDOWS_IAT_HEAP_HOOKS_H
#define TESSORA_TESTS_WINDOWS_IAT_HEAP_HOOKS_H

#include <string>

namespace tessora_test {

// Points the msvcrt.dll malloc, calloc, realloc and free imports of `module`
// (whichever it has) at the counting wrappers. Returns an empty string on
// success, otherwise why the allocations of `module` cannot be counted; a
// module without a malloc import is such a case, since nothing it allocates
// would ever be seen.
std::string RouteHeapImportsOf(void* module);

}  // namespace tessora_test

#endif
