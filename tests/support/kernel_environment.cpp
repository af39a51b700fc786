// Runs a whole test program on one kernel set: the one named by the
// environment variable TESSORA_KERNEL_SET, or the dispatcher's own choice
// when it is unset. A set the processor lacks skips every test, so that the
// same ctest matrix runs on any machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/kernel_dispatch.h"

namespace tessora_test {
namespace {

bool IsKnownKernelSet(const std::string& name) {
    std::size_t count = 0;
    const tessora::KernelSet* sets = tessora::AllKernelSets(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (name == sets[i].name) return true;
    }
    return false;
}

class KernelSetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* requested = std::getenv("TESSORA_KERNEL_SET");
        if (requested == nullptr || *requested == '\0') return;
        if (!IsKnownKernelSet(requested)) {
            // A typo in the test matrix must not pass as a skip.
            std::fprintf(stderr, "TESSORA_KERNEL_SET=%s names no kernel set\n", requested);
            std::exit(1);
        }
        if (!tessora::PinKernelSet(requested)) GTEST_SKIP() << "this processor lacks the " << requested << " kernels";
        std::printf("kernel set: %s\n", tessora::ActiveKernelSet().name);
    }
    void TearDown() override { tessora::UnpinKernelSet(); }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KernelSetEnvironment);

}  // namespace
}  // namespace tessora_test
