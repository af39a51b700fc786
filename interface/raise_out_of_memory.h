// Reports an out-of-memory failure to the host in the platform's own form.
// The caller has already released everything the failed call allocated.
#ifndef TESSORA_INTERFACE_RAISE_OUT_OF_MEMORY_H
#define TESSORA_INTERFACE_RAISE_OUT_OF_MEMORY_H

namespace tessora {

[[noreturn]] void RaiseOutOfMemory();

}  // namespace tessora

#endif
