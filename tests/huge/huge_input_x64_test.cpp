#include <gtest/gtest.h>
TEST(HugeInputsX64, Placeholder) { GTEST_SKIP() << "not written yet"; }
