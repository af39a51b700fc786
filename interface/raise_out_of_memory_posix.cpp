#include <new>

#include "interface/raise_out_of_memory.h"

namespace tessora {

// A C++ host can catch it; for a C host it ends the process as any uncaught
// std::bad_alloc would.
void RaiseOutOfMemory() { throw std::bad_alloc(); }

}  // namespace tessora
