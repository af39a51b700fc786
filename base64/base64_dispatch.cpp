/*
 * Keeps a constant table with one row per kernel set and picks from it first by set, then by
 * whether the alphabet has the standard letters.
 */
#include "base64/base64_dispatch.h"

#include "common/kernel_set_table.h"

namespace tessora {

namespace {

struct Base64KernelChoice {
    Base64Kernels forStandardLetters;
    Base64Kernels forAnyAlphabet;
};

constexpr Base64Kernels kNone{Base64EncodeNone, Base64DecodeNone};
constexpr Base64Kernels kScalar{Base64EncodeScalar, Base64DecodeScalar};

// The lookup below indexes by position, so a row out of order would give one set another set's
// kernels, perhaps with instructions the processor lacks.
constexpr KernelSetRow<Base64KernelChoice> kKernels[] = {
    {KernelSet::kReference, {kNone, kNone}},
    {KernelSet::kScalar, {kScalar, kScalar}},
    {KernelSet::kSsse3, {{Base64EncodeSsse3, Base64DecodeSsse3}, kScalar}},
    {KernelSet::kAvx2, {{Base64EncodeAvx2, Base64DecodeAvx2}, kScalar}},
    {KernelSet::kAvx512Vbmi, {{Base64EncodeAvx512Vbmi, Base64DecodeAvx512Vbmi}, kScalar}},
};
static_assert(RowsFollowTheKernelSets(kKernels), "one row of Base64 kernels for every kernel set, in their order");

}  // namespace

const Base64Kernels& Base64KernelsFor(KernelSet set, const Base64Symbols& symbols) noexcept {
    const Base64KernelChoice& choice = kKernels[IndexOf(set)].entry;
    return symbols.standardLetters ? choice.forStandardLetters : choice.forAnyAlphabet;
}

}  // namespace tessora
