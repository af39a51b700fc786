// The mappings of this process that carry the huge-page advice, as the
// kernel reports them (VmFlags "hg" in /proc/self/smaps).
#ifndef TESSORA_TESTS_LINUX_ADVISED_MAPPINGS_H
#define TESSORA_TESTS_LINUX_ADVISED_MAPPINGS_H

#include <cstdint>
#include <ostream>
#include <vector>

namespace tessora_test {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;

    bool Overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
    bool Inside(const Range& other) const { return begin >= other.begin && end <= other.end; }
    bool operator==(const Range& other) const { return begin == other.begin && end == other.end; }
};

std::ostream& operator<<(std::ostream& out, const Range& range);

std::vector<Range> AdvisedMappings();

// The advised mappings that were not in `before`.
std::vector<Range> NewSince(const std::vector<Range>& before);

// Whether this kernel takes the advice at all: a mapping of the caller's
// own, advised and read back.
bool KernelTakesAdvice();

}  // namespace tessora_test

#endif
