/*
 * Finds the encode and decode pair of a kernel set by indexing a constant table, so a lookup
 * involves no search.
 */
#include "base32/base32_dispatch.h"

#include "common/kernel_set_table.h"

namespace tessora {

namespace {

constexpr KernelSetRow<Base32Kernels> kKernels[] = {
    {KernelSet::kReference, {Base32EncodeNone, Base32DecodeNone}},
    {KernelSet::kScalar, {Base32EncodeScalar, Base32DecodeScalar}},
    {KernelSet::kSsse3, {Base32EncodeSsse3, Base32DecodeSsse3}},
    {KernelSet::kAvx2, {Base32EncodeAvx2, Base32DecodeAvx2}},
    {KernelSet::kAvx512Vbmi, {Base32EncodeAvx512Vbmi, Base32DecodeAvx512Vbmi}},
};
// The lookup goes by position and never compares a row's own set, so a misplaced row would run
// another set's kernels.
static_assert(RowsFollowTheKernelSets(kKernels), "one row of Base32 kernels for every kernel set, in their order");

}  // namespace

const Base32Kernels& Base32KernelsFor(KernelSet set) noexcept { return kKernels[IndexOf(set)].entry; }

}  // namespace tessora
