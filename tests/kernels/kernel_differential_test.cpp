// Every bulk kernel against the scalar reference, at every length from 0 to
// 300 and every start offset from 0 to 63. Input and output live in heap
// blocks of exactly the size a kernel may touch, so a read or write past
// either end is caught under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/kernel_dispatch.h"
#include "kernels/random_text.h"

namespace tessora {
namespace {

using tessora_test::TextMix;

constexpr std::size_t kMaxLength = 300;
constexpr std::size_t kOffsets = 64;

const TextMix kMixes[] = {
    {"alphabet only", 0.0, 0.0},
    {"with foreign bytes", 0.0, 0.1},
    {"with sparse padding", 0.01, 0.05},
    {"with dense padding", 0.2, 0.1},
};

// A heap block of exactly `size` bytes.
class ExactBlock {
public:
    explicit ExactBlock(std::size_t size) : data_(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size))) {}
    ~ExactBlock() { std::free(data_); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
    unsigned char* data() { return data_; }

private:
    unsigned char* data_;
};

std::string Hex(const unsigned char* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
        hex += ' ';
    }
    return hex;
}

// One direction of one codec, seen from the test: how groups map, how to
// make an input, and how the kernel and the reference convert it.
struct Direction {
    std::size_t groupIn;
    std::size_t groupOut;
    std::function<void(std::mt19937&, unsigned char*, std::size_t)> makeInput;
    // Returns consumed; sets produced to the number of output bytes.
    std::function<std::size_t(const unsigned char*, std::size_t, unsigned char*, std::size_t&)> kernel;
    // Converts whole groups; returns the number of output bytes.
    std::function<std::size_t(const unsigned char*, std::size_t, unsigned char*)> reference;
};

// Stops at the first difference, which says more than a thousand repeats.
void ExpectMatchesReference(const char* kernelName, const Direction& direction, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> input(kMaxLength);
    std::vector<unsigned char> expected(kMaxLength * 2 + 8);
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            direction.makeInput(random, input.data(), length);
            ExactBlock in(offset + length);
            if (length != 0) std::memcpy(in.data() + offset, input.data(), length);
            const std::size_t room = length / direction.groupIn * direction.groupOut;
            ExactBlock out(room);

            std::size_t produced = 0;
            const std::size_t consumed = direction.kernel(in.data() + offset, length, out.data(), produced);
            const auto where = [&] {
                return std::string(kernelName) + ", length " + std::to_string(length) + ", offset " +
                       std::to_string(offset) + ", input " + Hex(input.data(), length);
            };
            if (consumed > length || consumed % direction.groupIn != 0 || produced > room) {
                ADD_FAILURE() << "consumed " << consumed << ", produced " << produced << ": " << where();
                return;
            }
            if (length >= 128 && consumed == 0) {
                ADD_FAILURE() << "the kernel left all the work to the reference: " << where();
                return;
            }
            const std::size_t expectedLength = direction.reference(input.data(), consumed, expected.data());
            if (produced != expectedLength || std::memcmp(out.data(), expected.data(), produced) != 0) {
                ADD_FAILURE() << "output differs from the reference: " << where() << "\n  kernel:    "
                              << Hex(out.data(), produced) << "\n  reference: " << Hex(expected.data(), expectedLength);
                return;
            }
        }
    }
}

class KernelDifferential : public ::testing::TestWithParam<const KernelSet*> {
protected:
    void SetUp() override {
        if (!GetParam()->isSupported()) GTEST_SKIP() << "this processor lacks the " << GetParam()->name << " kernels";
    }
    const KernelSet& set() const { return *GetParam(); }
};

Direction Base64Encoding(const KernelSet& set, const char* alphabet) {
    const Base64Symbols symbols = SymbolsOfAlphabet(alphabet);
    return Direction{
        3, 4, tessora_test::FillRandomBytes,
        [&set, symbols](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            const std::size_t consumed = set.base64Encode(in, length, reinterpret_cast<char*>(out), symbols);
            produced = consumed / 3 * 4;
            return consumed;
        },
        [alphabet](const unsigned char* in, std::size_t length, unsigned char* out) {
            Base64EncodeReference(in, length, reinterpret_cast<char*>(out), alphabet, true);
            return (length + 2) / 3 * 4;
        }};
}

Direction Base64Decoding(const KernelSet& set, const char* alphabet, const DecodeTable& table, const TextMix& mix) {
    const Base64Symbols symbols = SymbolsOfTable(table);
    return Direction{
        4, 3,
        [alphabet, mix](std::mt19937& random, unsigned char* out, std::size_t length) {
            tessora_test::FillRandomText(random, alphabet, mix, out, length);
        },
        [&set, symbols](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            return set.base64Decode(in, length, reinterpret_cast<char*>(out), &produced, symbols);
        },
        [&table](const unsigned char* in, std::size_t length, unsigned char* out) {
            return Base64DecodeReference(in, length, reinterpret_cast<char*>(out), table);
        }};
}

Direction Base32Encoding(const KernelSet& set) {
    return Direction{
        5, 8, tessora_test::FillRandomBytes,
        [&set](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            const std::size_t consumed = set.base32Encode(in, length, reinterpret_cast<char*>(out));
            produced = consumed / 5 * 8;
            return consumed;
        },
        [](const unsigned char* in, std::size_t length, unsigned char* out) {
            Base32EncodeReference(in, length, reinterpret_cast<char*>(out), false);
            return (length + 4) / 5 * 8;
        }};
}

Direction Base32Decoding(const KernelSet& set, const TextMix& mix) {
    return Direction{
        8, 5,
        [mix](std::mt19937& random, unsigned char* out, std::size_t length) {
            tessora_test::FillRandomText(random, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", mix, out, length);
        },
        [&set](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            return set.base32Decode(in, length, reinterpret_cast<char*>(out), &produced);
        },
        [](const unsigned char* in, std::size_t length, unsigned char* out) {
            return Base32DecodeReference(in, length, reinterpret_cast<char*>(out));
        }};
}

TEST_P(KernelDifferential, Base64EncodeMatchesTheReference) {
    ExpectMatchesReference(set().name, Base64Encoding(set(), kBase64Alphabet), 1);
    ExpectMatchesReference(set().name, Base64Encoding(set(), kBase64UrlAlphabet), 2);
}

TEST_P(KernelDifferential, Base64DecodeMatchesTheReference) {
    unsigned seed = 10;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReference(set().name, Base64Decoding(set(), kBase64Alphabet, Base64DecodeTable, mix), ++seed);
        ExpectMatchesReference(set().name, Base64Decoding(set(), kBase64UrlAlphabet, Base64UrlDecodeTable, mix),
                               ++seed);
    }
}

TEST_P(KernelDifferential, Base32EncodeMatchesTheReference) {
    ExpectMatchesReference(set().name, Base32Encoding(set()), 20);
}

TEST_P(KernelDifferential, Base32DecodeMatchesTheReference) {
    unsigned seed = 30;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReference(set().name, Base32Decoding(set(), mix), ++seed);
    }
}

std::vector<const KernelSet*> BulkKernelSets() {
    std::size_t count = 0;
    const KernelSet* sets = AllKernelSets(&count);
    std::vector<const KernelSet*> bulk;
    // The reference set converts nothing in bulk: there is nothing to compare.
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(sets[i].name, "reference") != 0) bulk.push_back(&sets[i]);
    }
    return bulk;
}

INSTANTIATE_TEST_SUITE_P(EveryKernelSet, KernelDifferential, ::testing::ValuesIn(BulkKernelSets()),
                         [](const ::testing::TestParamInfo<const KernelSet*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace tessora
