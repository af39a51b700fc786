// Fault injection on Linux: this program's own malloc, calloc, realloc and
// free take precedence over the C library's for every module of the process,
// the internal library and a dlopen-ed libtessora.so alike, and forward to
// glibc's allocator.
#include <cstddef>

#include "fault_injection/allocation_counter.h"
#include "fault_injection/fault_injection.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

using tessora_test::allocation_counter::Allocated;
using tessora_test::allocation_counter::FailThisAttempt;
using tessora_test::allocation_counter::Released;

extern "C" {

void* malloc(std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    return Allocated(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    return Allocated(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    void* moved = __libc_realloc(block, size);
    if (block == nullptr) Allocated(moved);
    // glibc's realloc releases the block when the new size is zero.
    if (size == 0 && moved == nullptr) Released(block);
    return moved;
}

void free(void* block) {
    Released(block);
    __libc_free(block);
}

}  // extern "C"

namespace tessora_test {

void StartCountingAllocations(unsigned failAt) { allocation_counter::Start(failAt); }

AllocationReport StopCountingAllocations() { return allocation_counter::Stop(); }

void RouteAllocationsOf(void*) {}

}  // namespace tessora_test
