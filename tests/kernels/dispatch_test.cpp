// The kernel-set registry and the codecs' kernel tables: which set is
// chosen, pinning, and that each set's row holds kernels that do what the
// set promises.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base32/base32_dispatch.h"
#include "base64/base64.h"
#include "base64/base64_dispatch.h"
#include "base64/base64_symbols.h"
#include "common/cpu_features.h"
#include "common/kernel_sets.h"

namespace tessora {
namespace {

class Dispatch : public ::testing::Test {
protected:
    void TearDown() override { UnpinKernelSet(); }
};

std::vector<KernelSet> EverySet() {
    std::vector<KernelSet> sets;
    for (std::size_t i = 0; i < kKernelSetCount; ++i) sets.push_back(KernelSetAt(i));
    return sets;
}

TEST_F(Dispatch, NamesAndSetsMatchOneToOne) {
    for (KernelSet set : EverySet()) {
        KernelSet found = KernelSet::kReference;
        ASSERT_TRUE(KernelSetNamed(KernelSetName(set), &found)) << KernelSetName(set);
        EXPECT_EQ(found, set) << KernelSetName(set) << " names another set";
    }
    for (const char* unknown : {"", "avx512", "AVX2", "scalar ", "avx512vbmi2"}) {
        KernelSet untouched = KernelSet::kSsse3;
        EXPECT_FALSE(KernelSetNamed(unknown, &untouched)) << '"' << unknown << '"';
        EXPECT_EQ(untouched, KernelSet::kSsse3);
    }
}

TEST_F(Dispatch, TheSetsFollowTheProcessorsFeatures) {
    const CpuFeatures features = DetectCpuFeatures();
    EXPECT_TRUE(IsSupported(KernelSet::kReference));
    EXPECT_TRUE(IsSupported(KernelSet::kScalar));
    EXPECT_EQ(IsSupported(KernelSet::kSsse3), features.ssse3);
    EXPECT_EQ(IsSupported(KernelSet::kAvx2), features.avx2);
    EXPECT_EQ(IsSupported(KernelSet::kAvx512Vbmi), features.avx512vbmi);
}

TEST_F(Dispatch, PicksTheWidestSupportedSet) {
    KernelSet widest = KernelSet::kReference;
    for (KernelSet set : EverySet()) {
        if (IsSupported(set)) widest = set;
    }
    EXPECT_EQ(BestSupportedKernelSet(), widest);
    EXPECT_NE(widest, KernelSet::kReference) << "the scalar set serves every processor";
    UnpinKernelSet();
    EXPECT_EQ(ActiveKernelSet(), widest);
}

TEST_F(Dispatch, PinsOnlySupportedSets) {
    for (KernelSet set : EverySet()) {
        ASSERT_TRUE(PinKernelSet(KernelSet::kScalar));
        EXPECT_EQ(PinKernelSet(set), IsSupported(set)) << KernelSetName(set);
        EXPECT_EQ(ActiveKernelSet(), IsSupported(set) ? set : KernelSet::kScalar) << KernelSetName(set);
    }
    UnpinKernelSet();
    EXPECT_EQ(ActiveKernelSet(), BestSupportedKernelSet());
}

// What the kernels of `set` consume of 1200 bytes, or of their encoding.
struct Consumed {
    std::size_t base64Encode;
    std::size_t base64Decode;
    std::size_t base32Encode;
    std::size_t base32Decode;
};

Consumed ConsumedBy(KernelSet set, const Base64Symbols& encodeSymbols, const Base64Symbols& decodeSymbols) {
    const std::vector<unsigned char> bytes(1200, 0xA5);
    const std::vector<unsigned char> base64(1600, 'Q');
    const std::vector<unsigned char> base32(1920, 'Q');
    std::vector<char> out(2000);
    std::size_t written = 0;
    const Base64Kernels& encoder = Base64KernelsFor(set, encodeSymbols);
    const Base64Kernels& decoder = Base64KernelsFor(set, decodeSymbols);
    const Base32Kernels& base32Kernels = Base32KernelsFor(set);
    return Consumed{encoder.encode(bytes.data(), bytes.size(), out.data(), encodeSymbols),
                    decoder.decode(base64.data(), base64.size(), out.data(), &written, decodeSymbols),
                    base32Kernels.encode(bytes.data(), bytes.size(), out.data(), kBase32Symbols),
                    base32Kernels.decode(base32.data(), base32.size(), out.data(), &written, kBase32Symbols)};
}

// The reference set leaves everything to the reference loops; every other
// set's kernels take a long input nearly whole (the vector kernels may leave
// less than one round), so that no row runs one kind of set as the other.
TEST_F(Dispatch, OnlyTheReferenceSetLeavesTheWholeInputToTheReferenceLoops) {
    constexpr std::size_t kWidestRound = 80;
    for (KernelSet set : EverySet()) {
        if (!IsSupported(set)) continue;
        SCOPED_TRACE(KernelSetName(set));
        const Consumed consumed = ConsumedBy(set, kBase64Symbols, kBase64Symbols);
        if (!RunsBulkKernels(set)) {
            EXPECT_EQ(consumed.base64Encode, 0u);
            EXPECT_EQ(consumed.base64Decode, 0u);
            EXPECT_EQ(consumed.base32Encode, 0u);
            EXPECT_EQ(consumed.base32Decode, 0u);
        } else {
            EXPECT_GT(consumed.base64Encode, 1200 - kWidestRound);
            EXPECT_GT(consumed.base64Decode, 1600 - kWidestRound);
            EXPECT_GT(consumed.base32Encode, 1200 - kWidestRound);
            EXPECT_GT(consumed.base32Decode, 1920 - kWidestRound);
        }
    }
    EXPECT_FALSE(RunsBulkKernels(KernelSet::kReference));
}

// An alphabet that does not start "A-Za-z0-9" gets the scalar kernels from
// every set that runs bulk kernels; they take every whole group.
TEST_F(Dispatch, AnotherAlphabetGetsTheScalarKernels) {
    static const char kShifted[65] = "BCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/A";
    static const DecodeTable kShiftedTable = DecodeTableFromAlphabet(kShifted);
    const Base64Symbols encodeSymbols = SymbolsOfAlphabet(kShifted);
    const Base64Symbols decodeSymbols = SymbolsOfTable(kShiftedTable);
    ASSERT_FALSE(encodeSymbols.standardLetters);
    ASSERT_FALSE(decodeSymbols.standardLetters);
    for (KernelSet set : EverySet()) {
        if (!RunsBulkKernels(set)) continue;
        SCOPED_TRACE(KernelSetName(set));
        EXPECT_EQ(Base64KernelsFor(set, encodeSymbols).encode, Base64EncodeScalar);
        EXPECT_EQ(Base64KernelsFor(set, decodeSymbols).decode, Base64DecodeScalar);
    }
}

}  // namespace
}  // namespace tessora
