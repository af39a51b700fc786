/*
 * Scans /proc/self/smaps line by line and keeps the address range of each mapping whose flags
 * include hg. Every call to AdvisedMappings takes a fresh snapshot: NewSince compares one with an
 * earlier list, and KernelTakesAdvice searches one for a mapping it has just advised.
 */
#include "linux/advised_mappings.h"

#include <sys/mman.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace tessora_test {

std::ostream& operator<<(std::ostream& out, const Range& range) {
    return out << std::hex << "0x" << range.begin << "-0x" << range.end << std::dec << " ("
               << (range.end - range.begin) / 1024 << " KiB)";
}

std::vector<Range> AdvisedMappings() {
    std::ifstream smaps("/proc/self/smaps");
    std::vector<Range> advised;
    std::string line;
    Range current{0, 0};
    while (std::getline(smaps, line)) {
        unsigned long long begin = 0, end = 0;
        char dash = 0;
        std::istringstream fields(line);
        // A mapping's address line comes before its VmFlags line, so current already holds the
        // range these flags describe.
        if (line.rfind("VmFlags:", 0) == 0) {
            std::string flag;
            fields >> flag;
            while (fields >> flag) {
                if (flag == "hg") advised.push_back(current);
            }
        } else if ((fields >> std::hex >> begin >> dash >> end) && dash == '-') {
            current = Range{static_cast<std::uintptr_t>(begin), static_cast<std::uintptr_t>(end)};
        }
    }
    return advised;
}

std::vector<Range> NewSince(const std::vector<Range>& before) {
    std::vector<Range> added;
    for (const Range& range : AdvisedMappings()) {
        bool known = false;
        // Both ends must match, so a mapping that has grown or merged since the earlier snapshot
        // counts as new.
        for (const Range& old : before) known = known || old == range;
        if (!known) added.push_back(range);
    }
    return added;
}

bool KernelTakesAdvice() {
    const std::size_t length = std::size_t{4} << 20;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    const Range range{reinterpret_cast<std::uintptr_t>(mapping), reinterpret_cast<std::uintptr_t>(mapping) + length};
    bool seen = false;
    if (madvise(mapping, length, MADV_HUGEPAGE) == 0) {
        // Overlap is enough, because the kernel may merge the new mapping with a neighbour and
        // report one larger range.
        for (const Range& advised : AdvisedMappings()) seen = seen || advised.Overlaps(range);
    }
    munmap(mapping, length);
    return seen;
}

}  // namespace tessora_test
