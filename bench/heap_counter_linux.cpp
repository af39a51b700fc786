// The benchmark program's malloc, calloc and realloc take precedence over
// glibc's for libtessora.so too, since the executable comes first in symbol
// lookup. free needs no wrapper: nothing about releasing is counted, and the
// blocks all come from glibc's allocator anyway.
#include <atomic>
#include <cstddef>

#include "heap_counter.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

// Atomics only so that a stray allocation on another thread is no data race;
// relaxed loads cost nothing more than plain ones on x86-64.
std::atomic<bool> counting{false};
std::atomic<unsigned long long> allocations{0};

inline void CountAttempt() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    CountAttempt();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    CountAttempt();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    CountAttempt();
    return __libc_realloc(block, size);
}

}  // extern "C"

namespace tessora_bench {

std::string PrepareHeapCounting() { return std::string(); }

void StartHeapCounting() {
    allocations.store(0, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

unsigned long long StopHeapCounting() {
    counting.store(false, std::memory_order_relaxed);
    return allocations.load(std::memory_order_relaxed);
}

}  // namespace tessora_bench
