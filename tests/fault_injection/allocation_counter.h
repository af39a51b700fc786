// The bookkeeping behind StartCountingAllocations and
// StopCountingAllocations, shared by each platform's heap wrappers.
#ifndef TESSORA_TESTS_ALLOCATION_COUNTER_H
#define TESSORA_TESTS_ALLOCATION_COUNTER_H

#include "fault_injection/fault_injection.h"

namespace tessora_test {
namespace allocation_counter {

void Start(unsigned failAt);
AllocationReport Stop();
bool Counting();

// Counts an allocation attempt; true when it is the one to fail.
bool FailThisAttempt();
// A block the wrapped heap handed out, or null; returns it.
void* Allocated(void* block);
void Released(void* block);

}  // namespace allocation_counter
}  // namespace tessora_test

#endif
