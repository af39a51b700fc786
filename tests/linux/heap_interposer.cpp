// Fault injection on Linux: this program's own malloc, calloc, realloc and
// free take precedence over the C library's for every module of the process,
// the internal library and a dlopen-ed libtessora.so alike, and forward to
// glibc's allocator.
#include <cstddef>

#include "fault_injection/fault_injection.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Plain globals: the tests count on one thread, and thread-local storage
// could itself allocate on first use.
bool counting = false;
unsigned failAt = 0;
tessora_test::AllocationReport report;

// True when this attempt is the one to fail.
bool CountAttempt() {
    if (!counting) return false;
    ++report.allocations;
    if (report.allocations == failAt) {
        report.injectedFailure = true;
        return true;
    }
    return false;
}

void* CountBlock(void* block) {
    if (counting && block != nullptr) ++report.liveBlocks;
    return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    if (CountAttempt()) return nullptr;
    return CountBlock(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
    if (CountAttempt()) return nullptr;
    return CountBlock(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) {
    if (CountAttempt()) return nullptr;
    void* moved = __libc_realloc(block, size);
    if (counting && block == nullptr && moved != nullptr) ++report.liveBlocks;
    return moved;
}

void free(void* block) {
    if (counting && block != nullptr) --report.liveBlocks;
    __libc_free(block);
}

}  // extern "C"

namespace tessora_test {

void StartCountingAllocations(unsigned failingAttempt) {
    report = AllocationReport();
    failAt = failingAttempt;
    counting = true;
}

AllocationReport StopCountingAllocations() {
    counting = false;
    return report;
}

void RouteAllocationsOf(void*) {}

}  // namespace tessora_test
