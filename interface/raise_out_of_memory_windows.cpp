#include <windows.h>

#include "interface/raise_out_of_memory.h"

namespace tessora {

namespace {

constexpr DWORD kStatusNoMemory = 0xC0000017;

}  // namespace

// A C++ exception must never leave this DLL: with DWARF-2 unwinding and a
// static libgcc it would end in abort(). A structured exception reaches every
// host's handlers instead (ctypes raises OSError, .NET OutOfMemoryException).
// It is non-continuable: there is no result to go on with.
void RaiseOutOfMemory() {
    for (;;) RaiseException(kStatusNoMemory, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

}  // namespace tessora
