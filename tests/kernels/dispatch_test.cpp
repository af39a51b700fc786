// The dispatcher: which kernel set it picks, and pinning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cpu_features.h"
#include "common/kernel_dispatch.h"

namespace tessora {
namespace {

class Dispatch : public ::testing::Test {
protected:
    void TearDown() override { UnpinKernelSet(); }
};

TEST_F(Dispatch, PicksTheWidestSetTheProcessorHas) {
    const CpuFeatures features = DetectCpuFeatures();
    const std::string expected = features.avx2 ? "avx2" : features.ssse3 ? "ssse3" : "scalar";
    EXPECT_EQ(BestSupportedKernelSet().name, expected);
    UnpinKernelSet();
    EXPECT_EQ(ActiveKernelSet().name, expected);
}

TEST_F(Dispatch, AvxTwoImpliesTheOlderExtensions) {
    const CpuFeatures features = DetectCpuFeatures();
    if (features.avx2) {
        EXPECT_TRUE(features.ssse3 && features.sse41);
    }
}

TEST_F(Dispatch, TheTableRunsFromReferenceToWidest) {
    std::size_t count = 0;
    const KernelSet* sets = AllKernelSets(&count);
    // The test matrix in tests/CMakeLists.txt runs every test program on
    // each of these; a set added here must be added there.
    const char* const expected[] = {"reference", "scalar", "ssse3", "avx2"};
    ASSERT_EQ(count, sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_STREQ(sets[i].name, expected[i]);
        EXPECT_NE(sets[i].base64Encode, nullptr);
        EXPECT_NE(sets[i].base64Decode, nullptr);
        EXPECT_NE(sets[i].base32Encode, nullptr);
        EXPECT_NE(sets[i].base32Decode, nullptr);
    }
    EXPECT_TRUE(sets[0].isSupported());
    EXPECT_TRUE(sets[1].isSupported());
}

TEST_F(Dispatch, PinsOnlyKnownSupportedSets) {
    EXPECT_TRUE(PinKernelSet("reference"));
    EXPECT_STREQ(ActiveKernelSet().name, "reference");
    EXPECT_FALSE(PinKernelSet("avx512"));
    EXPECT_STREQ(ActiveKernelSet().name, "reference");
    EXPECT_TRUE(PinKernelSet("scalar"));
    EXPECT_STREQ(ActiveKernelSet().name, "scalar");
    if (!DetectCpuFeatures().avx2) {
        EXPECT_FALSE(PinKernelSet("avx2"));
        EXPECT_STREQ(ActiveKernelSet().name, "scalar");
    }
    UnpinKernelSet();
    EXPECT_STREQ(ActiveKernelSet().name, BestSupportedKernelSet().name);
}

}  // namespace
}  // namespace tessora
