// Runs a whole test program on one kernel set: the one named by the
// environment variable TESSORA_KERNEL_SET, or the dispatcher's own choice
// when it is unset. ctest runs a program added with EVERY_KERNEL_SET or
// EVERY_BULK_KERNEL_SET once for each set (tests/CMakeLists.txt). A set the
// processor lacks skips every test, so that the same matrix runs on any
// machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/kernel_sets.h"

namespace tessora_test {
namespace {

class KernelSetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* requested = std::getenv("TESSORA_KERNEL_SET");
        if (requested == nullptr || *requested == '\0') return;
        tessora::KernelSet set{};
        if (!tessora::KernelSetNamed(requested, &set)) {
            // A typo in the test matrix must not pass as a skip.
            std::fprintf(stderr, "TESSORA_KERNEL_SET=%s names no kernel set\n", requested);
            std::exit(1);
        }
        if (!tessora::PinKernelSet(set)) GTEST_SKIP() << "this processor lacks the " << requested << " kernels";
        std::printf("kernel set: %s\n", tessora::KernelSetName(tessora::ActiveKernelSet()));
    }
    void TearDown() override { tessora::UnpinKernelSet(); }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KernelSetEnvironment);

}  // namespace
}  // namespace tessora_test
