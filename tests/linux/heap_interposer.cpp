// Fault injection on Linux: this program's own malloc, calloc, realloc and
// free take precedence over the C library's for every module of the process,
// the internal library and a dlopen-ed libtessora.so alike, and forward to
// the allocator that would have served the call without them.
#include <cstddef>

#include "fault_injection/allocation_counter.h"
#include "fault_injection/fault_injection.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSORA_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSORA_SANITIZER_ALLOCATOR 1
#endif

extern "C" {
#if defined(TESSORA_SANITIZER_ALLOCATOR)
// Under AddressSanitizer and ThreadSanitizer every block must come from the
// sanitizer's allocator: it is the only one that LeakSanitizer scans and that
// the sanitizer's free accepts. The runtimes of gcc and clang define their
// malloc family under these names and make the plain names weak aliases, which
// is why ours win. The declarations are strong on purpose: a runtime that
// stops exporting them fails the link instead of silently routing around the
// sanitizer.
void* __interceptor_malloc(std::size_t size);
void* __interceptor_calloc(std::size_t count, std::size_t size);
void* __interceptor_realloc(void* block, std::size_t size);
void __interceptor_free(void* block);
#define TESSORA_HEAP(name) __interceptor_##name
#else
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
#define TESSORA_HEAP(name) __libc_##name
#endif
}

using tessora_test::allocation_counter::Allocated;
using tessora_test::allocation_counter::FailThisAttempt;
using tessora_test::allocation_counter::Released;

extern "C" {

void* malloc(std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    return Allocated(TESSORA_HEAP(malloc)(size));
}

void* calloc(std::size_t count, std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    return Allocated(TESSORA_HEAP(calloc)(count, size));
}

void* realloc(void* block, std::size_t size) {
    if (FailThisAttempt()) return nullptr;
    void* moved = TESSORA_HEAP(realloc)(block, size);
    if (block == nullptr) Allocated(moved);
    // glibc's realloc, and the sanitizers' too, releases the block when the
    // new size is zero.
    if (size == 0 && moved == nullptr) Released(block);
    return moved;
}

void free(void* block) {
    Released(block);
    TESSORA_HEAP(free)(block);
}

}  // extern "C"

namespace tessora_test {

void StartCountingAllocations(unsigned failAt) { allocation_counter::Start(failAt); }

AllocationReport StopCountingAllocations() { return allocation_counter::Stop(); }

void RouteAllocationsOf(void*) {}

}  // namespace tessora_test
