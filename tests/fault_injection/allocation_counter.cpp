#include "fault_injection/allocation_counter.h"

namespace tessora_test {
namespace allocation_counter {

namespace {

// Plain globals: the tests count on one thread, and the heap wrappers must
// not allocate anything themselves (thread-local storage could).
bool counting = false;
unsigned failingAttempt = 0;
AllocationReport report;

}  // namespace

void Start(unsigned failAt) {
    report = AllocationReport();
    failingAttempt = failAt;
    counting = true;
}

AllocationReport Stop() {
    counting = false;
    return report;
}

bool Counting() { return counting; }

bool FailThisAttempt() {
    if (!counting) return false;
    ++report.allocations;
    if (report.allocations == failingAttempt) {
        report.injectedFailure = true;
        return true;
    }
    return false;
}

void* Allocated(void* block) {
    if (counting && block != nullptr) ++report.liveBlocks;
    return block;
}

void Released(void* block) {
    if (counting && block != nullptr) --report.liveBlocks;
}

}  // namespace allocation_counter
}  // namespace tessora_test
