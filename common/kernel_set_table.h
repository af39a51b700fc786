// A constant table with one row for every kernel set, such as a codec's
// kernels. Each row names its set, so that a row out of place fails the
// build rather than running one set's kernels under another's name.
#ifndef TESSORA_COMMON_KERNEL_SET_TABLE_H
#define TESSORA_COMMON_KERNEL_SET_TABLE_H

#include <cstddef>

#include "common/kernel_sets.h"

namespace tessora {

template <typename Entry>
struct KernelSetRow {
    KernelSet set;
    Entry entry;
};

// For a static_assert beside the table: one row per set, in the sets' order,
// so that rows[IndexOf(set)] is the row of `set`.
template <typename Entry, std::size_t N>
constexpr bool RowsFollowTheKernelSets(const KernelSetRow<Entry> (&rows)[N]) {
    if (N != kKernelSetCount) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].set != KernelSetAt(i)) return false;
    }
    return true;
}

}  // namespace tessora

#endif
