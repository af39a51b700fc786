/*
 * Describes each kernel set in a constant table and keeps the index of the one in use in an
 * atomic. The first ActiveKernelSet() call fills it with the best supported set; a pin or unpin
 * replaces it. Lookups by set index the table directly, while lookups by name scan it.
 */
#include "common/kernel_sets.h"

#include <atomic>
#include <cstring>

#include "common/cpu_features.h"
#include "common/kernel_set_table.h"

namespace tessora {

namespace {

bool Always() noexcept { return true; }
bool HasSsse3() noexcept { return DetectCpuFeatures().ssse3; }
bool HasAvx2() noexcept { return DetectCpuFeatures().avx2; }
bool HasAvx512Vbmi() noexcept { return DetectCpuFeatures().avx512vbmi; }

struct Description {
    const char* name;
    bool (*isSupported)() noexcept;
    bool runsBulkKernels;
};

constexpr KernelSetRow<Description> kDescriptions[] = {
    {KernelSet::kReference, {"reference", Always, false}},
    {KernelSet::kScalar, {"scalar", Always, true}},
    {KernelSet::kSsse3, {"ssse3", HasSsse3, true}},
    {KernelSet::kAvx2, {"avx2", HasAvx2, true}},
    {KernelSet::kAvx512Vbmi, {"avx512vbmi", HasAvx512Vbmi, true}},
};
// DescriptionOf() indexes without a search, so a row out of order would answer for the wrong set.
static_assert(RowsFollowTheKernelSets(kDescriptions), "one description for every kernel set, in their order");

const Description& DescriptionOf(KernelSet set) noexcept { return kDescriptions[IndexOf(set)].entry; }

// Chosen lazily rather than in a constructor, so that loading stays free of
// dynamic initialisation. Concurrent first calls all store the same choice.
constexpr std::uint8_t kUnchosen = 0xFF;
// Holds an index, not a KernelSet, so that 0xFF can mean "none yet"; the five rows use 0 to 4.
std::atomic<std::uint8_t> active{kUnchosen};

}  // namespace

const char* KernelSetName(KernelSet set) noexcept { return DescriptionOf(set).name; }

bool IsSupported(KernelSet set) noexcept { return DescriptionOf(set).isSupported(); }

bool RunsBulkKernels(KernelSet set) noexcept { return DescriptionOf(set).runsBulkKernels; }

// Writes *set only on a match, and does not ask whether the processor supports the set;
// PinKernelSet() does that.
bool KernelSetNamed(const char* name, KernelSet* set) noexcept {
    for (const KernelSetRow<Description>& row : kDescriptions) {
        if (std::strcmp(row.entry.name, name) == 0) {
            *set = row.set;
            return true;
        }
    }
    return false;
}

KernelSet BestSupportedKernelSet() noexcept {
    // Widest first: with AVX2 but no VBMI, row 4 refuses and row 3 is returned.
    for (std::size_t i = kKernelSetCount; i-- > 0;) {
        if (kDescriptions[i].entry.isSupported()) return kDescriptions[i].set;
    }
    return KernelSet::kReference;
}

KernelSet ActiveKernelSet() noexcept {
    std::uint8_t index = active.load(std::memory_order_acquire);
    if (index == kUnchosen) {
        index = static_cast<std::uint8_t>(IndexOf(BestSupportedKernelSet()));
        active.store(index, std::memory_order_release);
    }
    return KernelSetAt(index);
}

bool PinKernelSet(KernelSet set) noexcept {
    if (!IsSupported(set)) return false;
    active.store(static_cast<std::uint8_t>(IndexOf(set)), std::memory_order_release);
    return true;
}

// Stores a fresh choice instead of kUnchosen, so the next query need not choose.
void UnpinKernelSet() noexcept {
    active.store(static_cast<std::uint8_t>(IndexOf(BestSupportedKernelSet())), std::memory_order_release);
}

}  // namespace tessora
